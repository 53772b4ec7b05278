// The operator dialogs' font: the Windows CJK face they were laid out for, else
// the CJK face the set-up script installs, so Chinese captions always draw.
#pragma once

#include <QFont>

inline QFont DialogFont(double points = 9.0) {
  QFont font;
  font.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("WenQuanYi Micro Hei")});
  font.setPointSizeF(points);
  return font;
}
