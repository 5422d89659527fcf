#pragma once

#include "shared/widgets/SnackBar.hpp"

#include <QFrame>

class QLabel;

namespace app {

/// The floating bar itself: rounded, coloured by kind, white text, kept at the bottom
/// centre of its parent as the parent resizes.
class SnackBar : public QFrame {
    Q_OBJECT
public:
    SnackBar(const QString& text, SnackBarKind kind, QWidget* host);

    QString text() const;
    SnackBarKind kind() const { return m_kind; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QLabel* m_label;
    SnackBarKind m_kind;
};

}  // namespace app
