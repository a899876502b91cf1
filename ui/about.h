#pragma once
#include <QWidget>

// The product line and a few credit lines. Modeless; closing only hides it.
class TAboutForm : public QWidget {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool Placed = false;
};

extern TAboutForm* AboutForm;
