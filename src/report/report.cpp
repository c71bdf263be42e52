#include "report/report.h"

#include "report/report_designer.h"

#include <QDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace platform::report {

namespace {
ModalHook &modalHook()
{
    static ModalHook hook;
    return hook;
}

const ReportData &noData()
{
    static const ReportData empty;
    return empty;
}
} // namespace

void setModalHook(ModalHook hook) { modalHook() = std::move(hook); }

int execModal(QDialog &dialog)
{
    if (modalHook())
        return modalHook()(dialog);
    return dialog.exec();
}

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
    LayoutOptions options;
    options.pictureFolder = m_pictureFolder;
    return layout(*m_template, m_data ? *m_data : noData(), &m_error, options);
}

bool Report::print()
{
    auto doc = render();
    return doc && printToDefaultPrinter(*doc, &m_error);
}

bool Report::preview(QWidget *parent)
{
    auto doc = render();
    return doc && previewDocument(*doc, parent);
}

bool Report::exportPdf(const QString &path)
{
    auto doc = render();
    return doc && writePdf(*doc, path, &m_error);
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

bool previewDocument(const Document &doc, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(doc, printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印预览") + (doc.title.isEmpty() ? QString() : " - " + doc.title));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&doc](QPrinter *p) { printDocument(doc, *p, nullptr); });
    execModal(dialog);
    return true;
}

} // namespace platform::report
