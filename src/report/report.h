#pragma once
// The report component: load a template file, then print it on the default
// printer, preview it or open it in the designer, reading data only through
// the named data sets bound in a ReportData.
//
//   platform::report::Report report;
//   report.setData(&dataModuleReportData);       // once, at start-up
//   if (!report.loadFromFile(path)) show(report.errorString());
//   else if (!report.print()) show(report.errorString());   // or preview() / design()

#include "report/report_data.h"
#include "report/report_modal.h"
#include "report/report_render.h"
#include "report/report_template.h"

#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QPrinter;
class QWidget;

namespace platform::report {

class Report {
public:
    Report() = default;

    // The named data sets; the registry outlives the report.
    void setData(const ReportData *data) { m_data = data; }
    const ReportData *data() const { return m_data; }
    // Folder that picture names refer to; default: the program folder's pic/.
    void setPictureFolder(const QString &folder) { m_pictureFolder = folder; }

    // Reads and checks a template file (and, with data bound, the names it
    // reads). On failure the previous template is dropped and errorString() says why.
    bool loadFromFile(const QString &path);
    bool isLoaded() const { return m_template.has_value(); }
    QString fileName() const { return m_fileName; }
    const Template &templ() const;

    // Lays the loaded template out over the bound data.
    std::optional<Document> render();
    // Every page once on the default printer, no dialog.
    bool print();
    // The pages and copies chosen on `printer` in a print dialog, on that
    // printer, with print()'s progress and cancel.
    bool printOn(QPrinter &printer);
    // The print preview, modal: the pages are found by one pass over the
    // data, then each is laid out and painted when it comes on screen.
    bool preview(QWidget *parent = nullptr);
    // The designer, modal; what the operator saves there is written back to
    // fileName() and loaded again.
    bool design(QWidget *parent = nullptr);
    bool exportPdf(const QString &path);

    QString errorString() const { return m_error; }
    // Whether the last render, print, preview or export ended because the
    // operator cancelled it (errorString() is then "报表已取消").
    bool wasCancelled() const { return m_cancelled; }

private:
    bool ready();

    const ReportData *m_data = nullptr;
    QString m_pictureFolder;
    QString m_fileName;
    std::optional<Template> m_template;
    QString m_error;
    bool m_cancelled = false;
};

} // namespace platform::report
