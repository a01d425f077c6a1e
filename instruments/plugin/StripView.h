#pragma once

// The patch window of the strip reader's measurement sheet: three tables side by side, the 23
// patches of the target-ID strip (a row above everything), the three line-ID patches of every chart
// line (a narrow table on the left) and the chart's patches line by line. Every cell is cut along
// its diagonal: the upper-left half shows the colour the patch should have, the lower-right half
// the colour measured. Patches whose colour difference reached the threshold carry the warning
// picture; the line to read next is framed. The window also takes the demonstration key (M).
//
// Geometry is in points with y growing upwards (lower-left corners), cells 24 x 24:
//   target-ID cell k (1..23):        (24 (k + 2) + 24, 24 Y + 48)
//   line-ID cell k (1..3) of line L: (24 (k - 1) + 34, 24 (Y - L) + 24)
//   main cell c (1..X) of line L:    (24 (c + 2) + 48, 24 (Y - L) + 24)
// each inset by 1 point; the window is (X + 3) 24 + 72 wide and 24 (Y + 1) + 96 high.
//
// Threads: the setters may be called from any thread (they take the refresh lock and ask the main
// thread for a redisplay); drawing and the key run on the main thread.

#include "foundation/Value.h"

#include <QImage>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace hl::instr {

inline constexpr int kTargetIdPatches = 23;
inline constexpr int kLineIdPatches = 3;

class StripView : public QWidget {
public:
    enum class Table { TargetId, LineId, Main };
    enum Status { Disconnected = 0, WaitingForTargetId = 1, TargetIdAccepted = 2 };

    // Nothing when either picture (warning, error) cannot be loaded.
    static std::unique_ptr<StripView> create(const std::filesystem::path& warningPicture,
                                             const std::filesystem::path& errorPicture,
                                             QWidget* parent = nullptr);

    // Takes the line length ("LGOROWLENGTH") and the number of lines (NUMBER_OF_SETS / line
    // length) from the target, allocates the colour buffers (all zero), status 2, line 1, and
    // resizes the window.
    void initWithTargetDic(const Value& target);
    // `size` grown by what the window grew from its original size.
    QSize bestContentSize(QSize size) const;
    QSize getContentSize() const;

    // Each refused without change when the count exceeds what the table holds.
    bool setLab(const double* lab, const int32_t* status, int count);
    bool setTargetLab(const double* lab, int count);
    bool setTIDLab(const double* lab, int count);
    bool setTIDLabSample(const double* lab, int count);
    bool setLIDLab(const double* lab, int count);
    bool setLIDLabSample(const double* lab, int count);
    void setCurrentStatus(int status);
    int getCurrentStatus() const;
    void setDstCellY(int line);
    bool isCurrentLineComplete() const;
    // Whether the demonstration key was pressed since the last question (clears it).
    bool getIsKeyDownForDemoMode();

    int paramX() const;
    int paramY() const;
    // The inset rectangle of a cell in window coordinates (y up).
    QRectF cellToRect(int x, int y, Table table) const;
    // Where the warning picture of main-table cell (c, L) goes.
    QPointF cellToPoint(int x, int y) const;
    // The line the frame stands on, as drawing finds it: -1 the target-ID row, 0 none, else the
    // line (moving the current line past complete lines, as the drawing does).
    int framedLine();
    // Display colour of a drawn cell half, for tests (r, g, b 0..1).
    std::array<float, 3> measuredColour(int patch) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    StripView(QImage warning, QImage error, QWidget* parent);
    bool convertInto(std::vector<float>& buffer, const double* lab, int count, int capacity);
    void requestRedisplay();
    int framedLineLocked();
    bool lineCompleteLocked(int line) const;
    QRectF flip(double x, double y, double w, double h) const;

    QImage m_imgWarning;
    QImage m_imgError;
    QSize m_sizeOriginal;
    QSize m_sizeAdjusted;

    mutable std::mutex m_lockRefresh; // the buffers, the status, the current line
    int m_nParamX = 0;
    int m_nParamY = 0;
    int m_nDeviceStatus = Disconnected;
    int m_nCurrentPosY = 1;
    std::vector<float> m_fpLab;
    std::vector<float> m_dpTargetParam;
    std::vector<float> m_fpLIDLab;
    std::vector<float> m_fpLIDLabSample;
    std::vector<float> m_fpTIDLab;
    std::vector<float> m_fpTIDLabSample;
    std::vector<int32_t> m_npPatchStatus;
    std::atomic<bool> m_demoIsKeyDown{false};
};

} // namespace hl::instr
