#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class Tform_sjhf; }

namespace backup {

// The restore dialog: stages a chosen backup file, which the main program
// puts in place of the main database when it closes (or next starts).
class Tform_sjhf : public QDialog {
    Q_OBJECT
public:
    explicit Tform_sjhf(QWidget *parent = nullptr);
    ~Tform_sjhf() override;

    // On creation: the last backup from qvsjbf.ini.
    void FormCreate();
    // "恢复&A": the restore; the dialog closes after it, whatever happened.
    void BitBtn1Click();
    // The file button: choose a backup file.
    void SpeedButton1Click();

    QString backupFile() const;
    Ui::Tform_sjhf *form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::Tform_sjhf> ui;
};

} // namespace backup
