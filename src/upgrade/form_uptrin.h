#pragma once
#include <QWidget>
#include <memory>

namespace Ui { class Tform_uptrin; }

namespace upgrade {

// The window of Uptrin: kept on top, without title-bar buttons. Its one
// button checks the downloaded bak/Updrell against the publisher's signature
// again, copies it over the program folder's Updrell and closes the window.
class Tform_uptrin : public QWidget {
    Q_OBJECT
public:
    explicit Tform_uptrin(QWidget *parent = nullptr);
    ~Tform_uptrin() override;

    void BitBtn1Click();
    Ui::Tform_uptrin *form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::Tform_uptrin> ui;
};

} // namespace upgrade
