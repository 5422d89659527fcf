#include "shared/widgets/ScrollPage.hpp"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QWidget>

namespace app {

QScrollArea* makeScrollPage(const QString& scrollName, QWidget* content, int maxWidth, QWidget* parent,
                            Qt::Alignment alignment) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(scrollName);
    scroll->setWidgetResizable(true);
    // The content follows the page's width, so a page only ever scrolls down.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    page->setProperty("variant", "page");
    page->setAttribute(Qt::WA_StyledBackground);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(32, 28, 32, 40);
    content->setMaximumWidth(maxWidth);
    // The stretches share what the content leaves, so it stays in the middle.
    centring->addStretch(1);
    centring->addWidget(content, 100, alignment);
    centring->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

}  // namespace app
