#include "instruments/plugin/ResultWindow.h"

#include "instruments/plugin/PlugInUi.h"
#include "instruments/plugin/QtText.h"
#include "instruments/plugin/RoundedPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QWindow>

namespace hl::instr {

namespace {

constexpr int kLineHeight = 30;

} // namespace

std::unique_ptr<ResultWindow> ResultWindow::create(const std::filesystem::path& resources,
                                                   const std::string& title,
                                                   const StringTable* texts, bool withFile) {
    auto view = ResultView::create(resources / "warning.xpm");
    if (!view) {
        return nullptr;
    }
    return std::unique_ptr<ResultWindow>(new ResultWindow(std::move(view), title, texts, withFile));
}

ResultWindow::ResultWindow(std::unique_ptr<ResultView> view, const std::string& title,
                           const StringTable* texts, bool withFile)
    : m_texts(texts), m_withFile(withFile) {
    setWindowTitle(Q(title));
    m_panel = new RoundedPanel(this);
    m_view = view.release();
    m_view->setParent(m_panel);
    m_view->move(10, 10);
    m_caption = new QLabel(Q(Localized(texts, "Result Caption")), this);
    if (withFile) {
        m_fileCaption = new QLabel(Q(Localized(texts, "File Caption")), this);
        m_fileName = new QLabel(this);
    }
    m_uvLabel = new QLabel(Q(Localized(texts, "Bundle_oLabelUV")), this);
    m_uvState = new QLabel(this);
    m_ok = new QPushButton(Q(Localized(texts, std::string(kOkButton))), this);
    m_cancel = new QPushButton(Q(Localized(texts, std::string(kCancelButton))), this);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(0); });
    setStyleSheet("QDialog { background: white; }");
}

void ResultWindow::setUp(const Value& sheet) {
    m_view->initWithSheetDic(sheet);
    const QSize content = m_view->bestContentSize();
    setFixedSize(content);
    const QSize viewSize = m_view->getContentSize();
    m_panel->changeViewSize(viewSize + QSize(20, 20));
    m_panel->setColorIndex(3);
    m_panel->setHighlight(true);
    // Top to bottom: caption, panel, file line, UV line, buttons.
    const int width = content.width();
    m_caption->setGeometry(20, 10, width - 40, 20);
    m_panel->move(20, 40);
    int y = 40 + viewSize.height() + 30;
    if (m_withFile) {
        m_fileCaption->setGeometry(20, y, 100, 20);
        m_fileName->setGeometry(120, y, width - 140, 20);
        y += kLineHeight;
    }
    m_uvLabel->setGeometry(20, y, 150, 20);
    m_uvState->setGeometry(170, y, width - 190, 20);
    m_cancel->setGeometry(width - 200, content.height() - 40, 85, 28);
    m_ok->setGeometry(width - 105, content.height() - 40, 85, 28);
}

void ResultWindow::stayOver(QWidget* window) {
    if (window == nullptr) {
        return;
    }
    QWidget* top = window->window();
    top->winId(); // both native windows exist from here on
    winId();
    if (QWindow* own = windowHandle(); own != nullptr) {
        own->setTransientParent(top->windowHandle());
    }
}

void ResultWindow::setFileName(const std::string& name) {
    if (m_fileName != nullptr) {
        m_fileName->setText(Q(name));
    }
}

void ResultWindow::setUV(bool uv) {
    m_uvState->setText(Q(Localized(m_texts, uv ? "Bundle_oLabelUV_On" : "Bundle_oLabelUV_Off")));
}

} // namespace hl::instr
