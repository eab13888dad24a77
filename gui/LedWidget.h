#pragma once
// A round indicator light bound to a ui::Led: lit or dark in the model's colour, blinking
// while lit when the model has a blink period.
#include <QTimer>
#include <QWidget>

namespace ui {
class Led;
}

class LedWidget : public QWidget {
    Q_OBJECT
public:
    explicit LedWidget(ui::Led &model, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {18, 18}; }
    // Lit and not in the dark half of a blink.
    bool isLit() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    ui::Led &model_;
    QTimer blink_;
    bool darkPhase_ = false;
};
