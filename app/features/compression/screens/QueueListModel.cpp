#include "features/compression/screens/QueueListModel.hpp"

#include <algorithm>

namespace app {
namespace {

bool samePaths(const QList<ImageItem>& a, const QList<ImageItem>& b, qsizetype count) {
    for (qsizetype i = 0; i < count; ++i) {
        if (a[i].path() != b[i].path()) {
            return false;
        }
    }
    return true;
}

}  // namespace

QueueListModel::QueueListModel(QObject* parent) : QAbstractListModel(parent) {}

void QueueListModel::setQueue(const QList<ImageItem>& queue) {
    const qsizetype shared = std::min(m_queue.size(), queue.size());
    if (queue.size() < m_queue.size() || !samePaths(m_queue, queue, shared)) {
        beginResetModel();
        m_queue = queue;
        endResetModel();
        return;
    }
    // Same entries, maybe more at the end: report the changed rows as one span each.
    qsizetype first = -1;
    for (qsizetype i = 0; i <= shared; ++i) {
        const bool changed = i < shared && !(m_queue[i] == queue[i]);
        if (changed) {
            m_queue[i] = queue[i];
            if (first < 0) {
                first = i;
            }
        } else if (first >= 0) {
            emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(i - 1)));
            first = -1;
        }
    }
    if (queue.size() > shared) {
        beginInsertRows({}, static_cast<int>(shared), static_cast<int>(queue.size() - 1));
        m_queue.append(queue.mid(shared));
        endInsertRows();
    }
}

void QueueListModel::setCompressing(bool compressing) {
    if (compressing == m_compressing) {
        return;
    }
    m_compressing = compressing;
    if (!m_queue.isEmpty()) {
        emit dataChanged(index(0), index(static_cast<int>(m_queue.size() - 1)));
    }
}

QList<int> QueueListModel::rowsShowing(const QString& path) const {
    QList<int> rows;
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        if (m_queue[i].path() == path) {
            rows.append(static_cast<int>(i));
        }
    }
    return rows;
}

int QueueListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_queue.size());
}

QVariant QueueListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_queue.size()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return m_queue[index.row()].name();
    }
    return {};
}

}  // namespace app
