// The frame index behind the hidden list control ListView2: entry k (from 1)
// is the 1-based file position of frame k. A plain vector under a list model,
// because a list of items costs far too much for a long file.
#pragma once

#include <QAbstractListModel>
#include <cstdint>
#include <optional>
#include <vector>

namespace splicora::window {

class FrameIndexModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setHeader(const QString& header) { m_header = header; }
    // Replaces all entries at once.
    void setPositions(std::vector<int32_t> positions);
    const std::vector<int32_t>& positions() const { return m_positions; }
    int32_t count() const { return static_cast<int32_t>(m_positions.size()); }
    // Entry k, counted from 1; nothing when there is no such entry.
    std::optional<int32_t> entry(int32_t k) const;

  private:
    std::vector<int32_t> m_positions;
    QString m_header;
};

}  // namespace splicora::window
