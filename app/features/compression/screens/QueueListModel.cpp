#include "features/compression/screens/QueueListModel.hpp"

#include <QTimer>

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
    m_latest = queue;
    apply();
}

void QueueListModel::apply() {
    const QList<ImageItem> queue = m_latest;
    if (queue.size() < m_queue.size() && !removeSpan(queue)) {
        reset(queue);
        return;
    }
    const qsizetype shared = std::min(m_queue.size(), queue.size());
    if (!samePaths(m_queue, queue, shared)) {
        reset(queue);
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
        // Thousands of new rows come a batch per event-loop turn: each insertion makes the
        // view do work per row, and the loop must not wait for all of them at once.
        const qsizetype end = std::min(queue.size(), shared + kAppendBatch);
        beginInsertRows({}, static_cast<int>(shared), static_cast<int>(end - 1));
        m_queue.append(queue.mid(shared, end - shared));
        m_rowsByPath.clear();
        endInsertRows();
        if (end < queue.size() && !m_appendQueued) {
            m_appendQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_appendQueued = false;
                apply();
            });
        }
    }
}

bool QueueListModel::removeSpan(const QList<ImageItem>& queue) {
    const qsizetype removed = m_queue.size() - queue.size();
    qsizetype first = 0;
    while (first < queue.size() && m_queue[first].path() == queue[first].path()) {
        ++first;
    }
    for (qsizetype i = first; i < queue.size(); ++i) {
        if (m_queue[i + removed].path() != queue[i].path()) {
            return false;
        }
    }
    beginRemoveRows({}, static_cast<int>(first), static_cast<int>(first + removed - 1));
    m_queue.remove(first, removed);
    m_rowsByPath.clear();
    endRemoveRows();
    return true;
}

void QueueListModel::reset(const QList<ImageItem>& queue) {
    beginResetModel();
    m_queue = queue;
    m_rowsByPath.clear();
    endResetModel();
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
    // Asked once per decoded preview, so a long list must not be walked each time; the
    // index follows the rows (changes in place keep every path where it was).
    if (m_rowsByPath.isEmpty() && !m_queue.isEmpty()) {
        for (qsizetype i = 0; i < m_queue.size(); ++i) {
            m_rowsByPath[m_queue[i].path()].append(static_cast<int>(i));
        }
    }
    return m_rowsByPath.value(path);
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
