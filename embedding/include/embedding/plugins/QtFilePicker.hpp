/*
 * Declares the QFileDialog implementation of FilePicker, with its registry key and a registerWith
 * that takes the registrar a host gets for that key.
 */
#pragma once

#include "embedding/PluginRegistry.hpp"
#include "embedding/plugins/FilePicker.hpp"

namespace embedding {

/// QFileDialog.
class QtFilePicker final : public FilePicker {
public:
    static constexpr const char* kKey = "FilePickerPlugin";

    QCoro::Task<QStringList> pickImages(QWidget* parent) override;
    QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent) override;

    static std::shared_ptr<QtFilePicker> registerWith(PluginRegistrar& registrar);
};

}  // namespace embedding
