#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace embedding {

/// The platform's file and folder pickers. Cancelling gives an empty list or nullopt.
///
///     QStringList paths = co_await picker.pickImages(this);
///     std::optional<QString> folder = co_await picker.pickFolder(this);
class FilePicker {
public:
    virtual ~FilePicker() = default;

    /// Several files of the image type.
    virtual QCoro::Task<QStringList> pickImages(QWidget* parent) = 0;
    /// One folder; no title, no initial folder.
    virtual QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent) = 0;
};

}  // namespace embedding
