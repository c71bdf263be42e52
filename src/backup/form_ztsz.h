#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class Tform_ztsz; }

namespace backup {

// The start-screen settings dialog: what a start screen would show, kept in
// qvckxf.ini. The colour is kept as "#RRGGBB".
class Tform_ztsz : public QDialog {
    Q_OBJECT
public:
    explicit Tform_ztsz(QWidget *parent = nullptr);
    ~Tform_ztsz() override;

    void FormShow();
    // "确定&S": writes every box and closes.
    void BitBtn1Click();
    // The picture button.
    void SpeedButton1Click();

    // The colour chosen in the colour box as "#RRGGBB" (empty when none).
    QString chosenColour() const;
    // Selects a colour, adding it to the box when it is not listed.
    void showColour(const QString &text);
    Ui::Tform_ztsz *form() const { return ui.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::Tform_ztsz> ui;
    QString m_pictureTitle;
};

} // namespace backup
