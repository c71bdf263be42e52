#include "report/report.h"

#include "report/report_designer.h"
#include "report/report_preview.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPrinter>
#include <QProgressDialog>
#include <QThread>
#include <QWindow>

#include <memory>

namespace platform::report {

namespace {
const ReportData &noData()
{
    static const ReportData empty;
    return empty;
}

// A layout that takes longer than half a second shows how far it has come
// in a progress dialog, whose cancel ends it. Without a window system
// (a program without widgets) it only counts.
class ProgressShown {
public:
    explicit ProgressShown(bool *cancelled)
        : m_cancelled(cancelled)
    {
        *m_cancelled = false;
        m_clock.start();
    }

    // Layout options that show this progress and draw pictures from
    // `pictureFolder`.
    LayoutOptions options(const QString &pictureFolder)
    {
        LayoutOptions options;
        options.pictureFolder = pictureFolder;
        options.progress = callback();
        return options;
    }

    Progress callback()
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return {};
        return [this](qint64 done, qint64 total) {
            if (!m_dialog) {
                if (m_clock.elapsed() < 500)
                    return true;
                m_dialog = std::make_unique<QProgressDialog>(QStringLiteral("正在生成报表，请稍候……"),
                                                             QStringLiteral("取消"), 0, 1000,
                                                             QApplication::activeWindow());
                m_dialog->setWindowTitle(QStringLiteral("报表"));
                m_dialog->setWindowModality(Qt::ApplicationModal);
                m_dialog->setMinimumDuration(0);
                m_dialog->setAutoClose(false);
                m_dialog->setAutoReset(false);
                m_dialog->setValue(0);
                showPainted(*m_dialog);
            }
            m_dialog->setValue(total > 0 ? int(qMin<qint64>(done * 1000 / total, 1000)) : 0);
            QCoreApplication::processEvents();
            if (m_dialog->wasCanceled())
                *m_cancelled = true;
            return !*m_cancelled;
        };
    }

private:
    // The work goes on only once the dialog is on the screen and drawn: the
    // window system shows a window when it is ready, and until the next
    // look at the events it would stand there blank.
    static void showPainted(QWidget &dialog)
    {
        dialog.show();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 1000) {
            QCoreApplication::processEvents();
            const QWindow *window = dialog.windowHandle();
            if (window && window->isExposed())
                break;
            QThread::msleep(5);
        }
        dialog.repaint();
        QCoreApplication::processEvents();
    }

    bool *m_cancelled;
    QElapsedTimer m_clock;
    std::unique_ptr<QProgressDialog> m_dialog;
};
} // namespace

const Template &Report::templ() const
{
    static const Template none;
    return m_template ? *m_template : none;
}

bool Report::loadFromFile(const QString &path)
{
    m_template.reset();
    m_fileName = path;
    m_error.clear();
    auto t = Template::load(path, &m_error);
    if (!t)
        return false;
    if (m_data) {
        const QString problem = t->checkNames(*m_data);
        if (!problem.isEmpty()) {
            m_error = problem;
            return false;
        }
    }
    m_template = std::move(t);
    return true;
}

bool Report::ready()
{
    m_cancelled = false;
    if (m_template)
        return true;
    if (m_error.isEmpty())
        m_error = QStringLiteral("没有载入报表模板");
    return false;
}

std::optional<Document> Report::render()
{
    if (!ready())
        return std::nullopt;
    ProgressShown progress(&m_cancelled);
    LayoutOptions options = progress.options(m_pictureFolder);
    return layout(*m_template, m_data ? *m_data : noData(), &m_error, options);
}

bool Report::print()
{
    if (!ready())
        return false;
    ProgressShown progress(&m_cancelled);
    LayoutOptions options = progress.options(m_pictureFolder);
    return printReportToDefaultPrinter(*m_template, m_data ? *m_data : noData(), &m_error, options);
}

bool Report::printOn(QPrinter &printer)
{
    if (!ready())
        return false;
    ProgressShown progress(&m_cancelled);
    LayoutOptions options = progress.options(m_pictureFolder);
    return printReportOn(*m_template, m_data ? *m_data : noData(), printer, &m_error, options,
                         pageChoiceOf(printer));
}

bool Report::preview(QWidget *parent)
{
    if (!ready())
        return false;
    // The pages are found first (with the progress of a long read); each
    // is laid out and painted when it comes on screen.
    std::unique_ptr<PagedReport> paged;
    {
        ProgressShown progress(&m_cancelled);
        LayoutOptions options = progress.options(m_pictureFolder);
        paged = PagedReport::prepare(*m_template, m_data ? *m_data : noData(), &m_error, options);
    }
    if (!paged)
        return false;
    PreviewDialog dialog(std::move(paged), *this, parent);
    execModal(dialog);
    return true;
}

bool Report::exportPdf(const QString &path)
{
    if (!ready())
        return false;
    ProgressShown progress(&m_cancelled);
    LayoutOptions options = progress.options(m_pictureFolder);
    return writeReportPdf(*m_template, m_data ? *m_data : noData(), path, &m_error, options);
}

bool Report::design(QWidget *parent)
{
    if (!ready())
        return false;
    ReportDesigner designer(*m_template, m_fileName, m_data, m_pictureFolder, parent);
    execModal(designer);
    if (designer.wasSaved()) {
        // What was written is what prints from now on.
        auto t = Template::load(m_fileName, &m_error);
        if (!t)
            return false;
        m_template = std::move(t);
    }
    return true;
}

} // namespace platform::report
