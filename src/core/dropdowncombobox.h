#pragma once
#include <QComboBox>

namespace core {

// A combo box that tells its owner just before its list drops down, so the
// owner can fill the list at that moment.
class DropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void showPopup() override
    {
        emit dropDown();
        QComboBox::showPopup();
    }

signals:
    void dropDown();
};

} // namespace core
