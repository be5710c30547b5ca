#pragma once

#include <QString>

// The bank's column names, as every store's statements and results spell
// them: a subject's seven columns and the results table's five.
namespace tk::col {

inline const QString id = QStringLiteral("标识");
inline const QString text = QStringLiteral("题目");
inline const QString answer = QStringLiteral("标准答案");
inline const QString a = QStringLiteral("A");
inline const QString b = QStringLiteral("B");
inline const QString c = QStringLiteral("C");
inline const QString d = QStringLiteral("D");
inline const QString name = QStringLiteral("姓名");
inline const QString size = QStringLiteral("完成数量");
inline const QString right = QStringLiteral("对题");
inline const QString wrong = QStringLiteral("错题");
inline const QString time = QStringLiteral("完成时间");

} // namespace tk::col
