#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class Tform_sjkwh; }

namespace core {

class Services;

// The data maintenance window: a hint first, then ("下一步") the choice of
// a date range and of the kinds of rows that "清理" deletes in that range.
class Tform_sjkwh : public QDialog {
    Q_OBJECT
public:
    static inline const QString NextCaption = QStringLiteral("下一步");
    static inline const QString ClearCaption = QStringLiteral("清理");

    explicit Tform_sjkwh(Services &services);
    ~Tform_sjkwh() override;

    // The first step: the hint, the range preset from today (365 and 90 days
    // back).
    void FormShow();
    // "下一步" shows the choice; "清理" asks and deletes.
    void BitBtn1Click();
    void BitBtn2Click(); // 退出&X

    Ui::Tform_sjkwh *form() const { return ui.get(); }

private:
    void clear();

    std::unique_ptr<Ui::Tform_sjkwh> ui;
    Services &m_services;
};

} // namespace core
