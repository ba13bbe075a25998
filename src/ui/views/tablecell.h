#pragma once

#include <QByteArray>
#include <QString>
#include <QTableWidgetItem>

namespace ruvex {

// A cell of the views' tables: chosen and read, never edited; the whole text also in its
// tooltip, for a column too narrow to show it.
inline QTableWidgetItem* tableCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setToolTip(text);
    return item;
}

// Bytes as UTF-8 text.
inline QTableWidgetItem* tableCell(const QByteArray& bytes) {
    return tableCell(QString::fromUtf8(bytes));
}

} // namespace ruvex
