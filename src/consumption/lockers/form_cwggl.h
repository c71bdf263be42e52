#pragma once
#include "consumption/lockers/lockers.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui { class TForm_cwggl; }

namespace consumption {

// The locker record: enters one locker (add, modify) or one rental (rent,
// release) of the locker list's current locker. The opener chooses the
// operation by the caption. Every click on "保存&S" closes the dialog once its
// handler has run, also after a refusal; "退出&X" closes it without saving.
class TForm_cwggl : public QDialog {
    Q_OBJECT
public:
    static const QString AddMode;     // "添加储物柜"
    static const QString ModifyMode;  // "修改储物柜"
    static const QString RentMode;    // "出租储物柜"
    static const QString ReleaseMode; // "解租储物柜"

    explicit TForm_cwggl(QWidget *parent = nullptr);
    ~TForm_cwggl() override;

    // Empties the five boxes, shows and enables those of the mode, fills them
    // from `current` (not in the add mode) and sets the caption.
    void prepare(const QString &mode, const lockers::Locker &current = {});
    QString mode() const { return windowTitle(); }

    void BitBtn1Click(); // 保存&S
    void BitBtn2Click(); // 退出&X

    // Whether the last 保存&S wrote its rows.
    bool saved() const { return m_saved; }

    Ui::TForm_cwggl *form() const { return ui.get(); }

private:
    bool checkCodeAndName();
    void save();

    std::unique_ptr<Ui::TForm_cwggl> ui;
    qint64 m_id = 0;
    bool m_saved = false;
};

} // namespace consumption
