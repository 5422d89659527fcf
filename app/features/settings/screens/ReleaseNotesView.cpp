/*
 * A read-only text browser for release notes that follows no link and answers every resource
 * request the document makes with an empty value, so only the notes' own text is shown.
 */
#include "features/settings/screens/ReleaseNotesView.hpp"

namespace app {

ReleaseNotesView::ReleaseNotesView(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
}

QVariant ReleaseNotesView::loadResource(int, const QUrl&) {
    return {};
}

}  // namespace app
