#pragma once

#include <QFrame>
#include <QStringList>

#include <vector>

class QLabel;
class QToolButton;
class QWidget;

namespace app {

class FormatChip;
class ToggleSwitch;

/// The format bar: "Convert automatically" with its switch and, while it is on, the five
/// format chips and the JPEG-to-PNG warning.
class FormatSelectionBar final : public QFrame {
    Q_OBJECT
public:
    struct State {
        bool autoStartCompression = true;
        QStringList targetFormats;
        bool showJpegWarning = false;
    };

    explicit FormatSelectionBar(QWidget* parent = nullptr);

    void render(const State& state);

    ToggleSwitch* autoConvertSwitch() const { return m_switch; }
    FormatChip* chip(const QString& value) const;

signals:
    void autoConvertToggled(bool on);
    /// A tap on the chip of this target-format value.
    void chipTapped(const QString& value);
    void learnMoreRequested();

private:
    ToggleSwitch* m_switch = nullptr;
    QLabel* m_selectLabel = nullptr;
    QWidget* m_chipRow = nullptr;
    std::vector<std::pair<QString, FormatChip*>> m_chips;
    QFrame* m_warning = nullptr;
};

}  // namespace app
