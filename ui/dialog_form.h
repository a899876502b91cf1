#pragma once
#include <QFont>
#include <QWidget>

class QShowEvent;

// What the three dialogs share: a top-level window in cream with the given
// caption and outer size, centred on the desktop when first shown, and only
// hidden when closed.
class TDialog_Form : public QWidget {
  public:
    TDialog_Form(const char* caption, int outer_width, int outer_height, QWidget* parent);

    // The dialogs' base font, and a bold one of the given pixel height.
    static QFont Base_Font();
    static QFont Bold(const QFont& base, int pixels);

  protected:
    // Sizes the client area so that the window's outer size is as asked.
    void Fit_Outer_Size();
    // Runs each time the dialog goes from hidden to shown.
    virtual void Shown() {}
    void showEvent(QShowEvent* event) override;

  private:
    void Centre_On_Desktop();

    int Asked_Width;
    int Asked_Height;
    bool Placed = false;
};
