/*
 * Builds the modal dialog around a measured chart and keeps its size and the places of its parts
 * in step with its texts. create loads the view first and returns nothing without it; setUp then
 * shapes the view from the sheet and fits the panel round it. setUp, setFileName and setUV all end
 * in layOut, which works out the window's geometry again from the current label texts. layOut also
 * reads the view's sizes, so setUp has to run before the window is shown.
 */
#include "instruments/plugin/ResultWindow.h"

#include "instruments/plugin/PlugInUi.h"
#include "instruments/plugin/QtText.h"
#include "instruments/plugin/RoundedPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace hl::instr {

namespace {

// Step from one text line to the next: the labels are 20 high, which leaves a gap of 10.
constexpr int kLineHeight = 30;
constexpr int kSide = 20;      // the window's margin left and right
constexpr int kColumnGap = 10; // between a line's caption and its value

} // namespace

std::unique_ptr<ResultWindow> ResultWindow::create(const std::filesystem::path& resources,
                                                   const std::string& title,
                                                   const StringTable* texts, bool withFile) {
    auto view = ResultView::create(resources / "warning.xpm");
    if (!view) {
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<ResultWindow>(new ResultWindow(std::move(view), title, texts, withFile));
}

// texts is kept as a bare pointer and read again by setUV, so the table must outlive the window.
ResultWindow::ResultWindow(std::unique_ptr<ResultView> view, const std::string& title,
                           const StringTable* texts, bool withFile)
    : m_texts(texts), m_withFile(withFile) {
    setWindowTitle(Q(title));
    m_panel = new RoundedPanel(this);
    // Ownership passes from the unique_ptr to Qt's parent-child tree. Between release and
    // setParent nothing owns the view, so the two lines belong together.
    m_view = view.release();
    m_view->setParent(m_panel);
    m_view->move(10, 10);
    m_caption = new QLabel(Q(Localized(texts, "Result Caption")), this);
    if (withFile) {
        m_fileCaption = new QLabel(Q(Localized(texts, "File Caption")), this);
        m_fileName = new QLabel(this);
        // Keeps QLabel from taking a file name with angle brackets for rich text.
        m_fileName->setTextFormat(Qt::PlainText);
    }
    m_uvLabel = new QLabel(Q(Localized(texts, "Bundle_oLabelUV")), this);
    m_uvState = new QLabel(this);
    m_ok = new QPushButton(Q(Localized(texts, std::string(kOkButton))), this);
    m_cancel = new QPushButton(Q(Localized(texts, std::string(kCancelButton))), this);
    m_ok->setDefault(true);
    // 1 and 0 are QDialog's Accepted and Rejected, so closing with Escape answers 0 as well.
    connect(m_ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(0); });
    setStyleSheet("QDialog { background: white; }");
}

void ResultWindow::setUp(const Value& sheet) {
    m_view->initWithSheetDic(sheet);
    // The view must be shaped first, as its content size is read here. The 20 extra points are a
    // border of 10 on each side, matching the view's position (10, 10) in the panel.
    m_panel->changeViewSize(m_view->getContentSize() + QSize(20, 20));
    m_panel->setColorIndex(3);
    m_panel->setHighlight(true);
    layOut();
}

void ResultWindow::layOut() {
    // The view's best content size, wider where a text needs it (never past the screen's
    // available width) and taller by the lines a caption wider than that wraps onto.
    const QSize content = m_view->bestContentSize();
    const QSize viewSize = m_view->getContentSize();
    const int uvWidth = std::max(150, m_uvLabel->sizeHint().width() + kColumnGap);
    int textWidth = std::max(m_caption->sizeHint().width(), uvWidth + m_uvState->sizeHint().width());
    int captionWidth = 0;
    if (m_withFile) {
        captionWidth = std::max(100, m_fileCaption->sizeHint().width() + kColumnGap);
        // An earlier pass may have left a shortened name in the label; the whole one is put back
        // so that sizeHint measures the full text.
        m_fileName->setText(m_fullFileName);
        textWidth = std::max(textWidth, captionWidth + m_fileName->sizeHint().width());
    }
    // With a content width of 400 and texts of 500 the window becomes 540 wide. A screen 500 wide
    // cuts that to 460, but one of 420 cuts it only to 400, because the limit never goes below the
    // content width.
    int width = std::max(content.width(), textWidth + 2 * kSide);
    if (const QScreen* s = screen(); s != nullptr) {
        // Room for the window's frame besides.
        width = std::min(width,
                         std::max(content.width(), s->availableGeometry().width() - 2 * kSide));
    }
    const int room = width - 2 * kSide;
    m_caption->setWordWrap(m_caption->sizeHint().width() > room);
    const int captionHeight =
        m_caption->wordWrap() ? std::max(kLineHeight - 10, m_caption->heightForWidth(room))
                              : kLineHeight - 10;
    // A wrapped caption 34 high gives 14 here: the window grows by 14 and everything below the
    // caption moves down by 14.
    const int extra = captionHeight - (kLineHeight - 10);
    setFixedSize(width, content.height() + extra);
    // Top to bottom: caption, panel, file line, UV line, buttons.
    m_caption->setGeometry(kSide, 10, room, captionHeight);
    m_panel->move((width - (viewSize.width() + 20)) / 2, 40 + extra);
    // The panel ends 20 points below the view's height, so 30 leaves a gap of 10 under it.
    int y = 40 + extra + viewSize.height() + 30;
    if (m_withFile) {
        m_fileCaption->setGeometry(kSide, y, captionWidth, 20);
        const int nameRoom = room - captionWidth;
        // A name longer than the screen allows keeps its start and end; the whole name is its
        // tool tip.
        const int frame = m_fileName->sizeHint().width() -
                          m_fileName->fontMetrics().horizontalAdvance(m_fullFileName);
        const bool fits = m_fileName->sizeHint().width() <= nameRoom;
        // elidedText measures bare text, so what the label adds around its text comes off first:
        // with 300 points of room and a frame of 2, the name gets 298.
        m_fileName->setText(fits ? m_fullFileName
                                 : m_fileName->fontMetrics().elidedText(
                                       m_fullFileName, Qt::ElideMiddle, nameRoom - frame));
        m_fileName->setToolTip(fits ? QString() : m_fullFileName);
        m_fileName->setGeometry(kSide + captionWidth, y, nameRoom, 20);
        y += kLineHeight;
    }
    m_uvLabel->setGeometry(kSide, y, uvWidth, 20);
    m_uvState->setGeometry(kSide + uvWidth, y, room - uvWidth, 20);
    // height() already returns the value fixed above. The buttons are set from the right edge: OK
    // ends 20 points before it and Cancel 10 points before OK.
    const int bottom = height() - 40;
    m_cancel->setGeometry(width - 200, bottom, 85, 28);
    m_ok->setGeometry(width - 105, bottom, 85, 28);
}

void ResultWindow::stayOver(QWidget* window) {
    if (window == nullptr) {
        return;
    }
    // The argument may be a child widget, whereas a transient parent has to be a top-level window.
    QWidget* top = window->window();
    top->winId(); // both native windows exist from here on
    winId();
    if (QWindow* own = windowHandle(); own != nullptr) {
        own->setTransientParent(top->windowHandle());
    }
}

void ResultWindow::setFileName(const std::string& name) {
    if (m_fileName != nullptr) {
        m_fullFileName = Q(name);
        m_fileName->setText(m_fullFileName);
        layOut();
    }
}

void ResultWindow::setUV(bool uv) {
    m_uvState->setText(Q(Localized(m_texts, uv ? "Bundle_oLabelUV_On" : "Bundle_oLabelUV_Off")));
    // The two state texts can differ in width, which counts towards the window's width.
    layOut();
}

} // namespace hl::instr
