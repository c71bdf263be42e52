#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class Tform_wjlj; }

namespace backup {

// The folder chooser over the backup dialog: a drive box (the mounted file
// systems) linked to a folder list. The list holds the folders from the
// drive's root down to the open folder, then the open folder's subfolders;
// selecting one reports it at once, activating one opens it.
class Tform_wjlj : public QDialog {
    Q_OBJECT
public:
    explicit Tform_wjlj(const QString &start, QWidget *parent = nullptr);
    ~Tform_wjlj() override;

    // Opens a folder in the list (the nearest existing one of the path).
    void openFolder(const QString &path);
    QString directory() const { return m_directory; }
    Ui::Tform_wjlj *form() const { return ui.get(); }

signals:
    void directoryChanged(const QString &path);

private:
    std::unique_ptr<Ui::Tform_wjlj> ui;
    QString m_directory;
};

} // namespace backup
