/*
 * Serves the frame positions to Qt's views as a flat single-column list, with each row showing one
 * position as text and entry() giving the same values counted from 1.
 */
#include "frame_index_model.h"

namespace splicora::window {

int FrameIndexModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_positions.size());
}

QVariant FrameIndexModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    return QString::number(m_positions[static_cast<size_t>(index.row())]);
}

QVariant FrameIndexModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0) return m_header;
    return {};
}

void FrameIndexModel::setPositions(std::vector<int32_t> positions) {
    // The reset around the swap makes attached views drop their cached rows rather than read past
    // a shorter vector.
    beginResetModel();
    m_positions = std::move(positions);
    endResetModel();
}

std::optional<int32_t> FrameIndexModel::entry(int32_t k) const {
    // For example, k = 1 reads element 0, while 0, negatives or k above count give nothing.
    if (k < 1 || k > count()) return std::nullopt;
    return m_positions[static_cast<size_t>(k - 1)];
}

}  // namespace splicora::window
