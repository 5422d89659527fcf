#pragma once

#include <QFrame>

namespace app {

/// A white card with rounded corners and a soft shadow; lay its content out as in any
/// QFrame:
///
///     auto* card = new Card(this);
///     auto* layout = new QVBoxLayout(card);
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr);
};

}  // namespace app
