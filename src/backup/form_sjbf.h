#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class Tform_sjbf; }

namespace backup {

// The backup dialog: copies the main database into a backup file "<name>.BF"
// in a chosen folder and remembers the backup in qvsjbf.ini.
class Tform_sjbf : public QDialog {
    Q_OBJECT
public:
    explicit Tform_sjbf(QWidget *parent = nullptr);
    ~Tform_sjbf() override;

    // On showing: the last folder, today's date as the name.
    void FormShow();
    // "备份&A": the backup; the dialog closes after it, whatever happened.
    void BitBtn1Click();
    // The folder button: the folder chooser, whose selection the folder follows.
    void SpeedButton1Click();

    QString folder() const;
    Ui::Tform_sjbf *form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::Tform_sjbf> ui;
};

// The folder a backup goes to when none was used before.
QString defaultBackupFolder();

} // namespace backup
