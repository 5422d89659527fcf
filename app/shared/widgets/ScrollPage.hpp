#pragma once

#include <QString>
#include <Qt>

class QScrollArea;
class QWidget;

namespace app {

/// A page that scrolls: a frameless scroll area on the page background in which `content`
/// stands centred, at most `maxWidth` wide, inside the page margins. The caller adds the
/// area to its layout.
QScrollArea* makeScrollPage(const QString& scrollName, QWidget* content, int maxWidth, QWidget* parent,
                            Qt::Alignment alignment = {});

}  // namespace app
