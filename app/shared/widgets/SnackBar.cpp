/*
 * Shows one snack bar at a time. The presenter records the text and kind, creates a SnackBar over
 * the host if one is set, and schedules hide() after the scaled duration. A generation counter
 * makes every older timer stale once another show() or hide() happens. The widget colours itself
 * by kind and re-centres at the bottom of its host on each host resize.
 */
#include "shared/widgets/SnackBar.hpp"

#include "shared/theme/AppTheme.hpp"
#include "shared/widgets/SnackBarWidget.hpp"
#include "shared/widgets/UiTiming.hpp"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace app {

const Provider<SnackBarPresenter> snackBarProvider{
    "snackBarProvider", [](ProviderContainer&) { return std::make_unique<SnackBarPresenter>(); }};

SnackBarPresenter::~SnackBarPresenter() {
    delete m_widget.data();
}

SnackBar* SnackBarPresenter::widget() const {
    return qobject_cast<SnackBar*>(m_widget.data());
}

void SnackBarPresenter::setHost(QWidget* host) {
    m_host = host;
}

void SnackBarPresenter::show(const QString& text, SnackBarKind kind) {
    // Replaces any bar showing; the QPointer is null when there was none or it has already been
    // destroyed.
    delete m_widget.data();
    m_current = Current{text, kind};
    const quint64 generation = ++m_generation;
    if (m_host) {
        m_widget = new SnackBar(text, kind, m_host);
        m_widget->show();
        m_widget->raise();
    }
    QTimer::singleShot(UiTiming::ms(UiTiming::kSnackBar), this, [this, generation] {
        // For example, show A (generation 1), then show B (generation 2): A's timer fires with 1
        // and is ignored, so B keeps its full time.
        if (generation == m_generation) {
            hide();
        }
    });
    emit shown(text, kind);
}

void SnackBarPresenter::hide() {
    if (!m_current) {
        return;
    }
    ++m_generation;
    m_current.reset();
    delete m_widget.data();
    emit hidden();
}

SnackBar::SnackBar(const QString& text, SnackBarKind kind, QWidget* host)
    : QFrame(host), m_label(new QLabel(text, this)), m_kind(kind) {
    setObjectName(QStringLiteral("snackBar"));
    setProperty("kind", kind == SnackBarKind::success ? "success" : "error");
    const QColor background = QColor::fromRgba(kind == SnackBarKind::success ? AppTheme::kSuccess : AppTheme::kDanger);
    setStyleSheet(QStringLiteral("QFrame#snackBar { background: %1; border-radius: 8px; }"
                                 "QLabel { color: white; font-size: 13px; font-weight: 500; background: transparent; }")
                      .arg(background.name()));
    m_label->setObjectName(QStringLiteral("snackBarText"));
    m_label->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(m_label);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 60));
    setGraphicsEffect(shadow);
    host->installEventFilter(this);
    place();
}

QString SnackBar::text() const {
    return m_label->text();
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
    // Returning false lets the host still handle its own resize.
    if (watched == parent() && event->type() == QEvent::Resize) {
        place();
    }
    return false;
}

void SnackBar::place() {
    auto* host = parentWidget();
    // The bar is at most 560 wide, keeping 24 px on each side of a narrow host. For example, a 400
    // px host gives a 352 px bar with 320 px of text, at x 24, and 24 px above the bottom.
    const int width = qMin(560, host->width() - 48);
    m_label->setFixedWidth(width - 32);
    // The label width is fixed first, so adjustSize() gets the wrapped height.
    adjustSize();
    setFixedWidth(width);
    move((host->width() - width) / 2, host->height() - height() - 24);
}

}  // namespace app
