#pragma once

#include <QString>

// One preparation of the national drug price list, its cells as the list gives them.
struct PriceItem {
    QString kind;                        // 区分: 内用薬, 注射薬, 外用薬, 歯科用薬剤
    QString code;                        // 薬価基準収載医薬品コード, 12 characters
    QString ingredient;                  // 成分名
    QString strength;                    // 規格
    bool pharmacopoeia = false;          // 日本薬局方 (局)
    bool narcotic = false;               // 麻薬 (麻)
    QString brand;                       // 品名
    QString maker;                       // メーカー名
    QString genericMark;                 // 後発品 or ★ for a generic, empty otherwise
    QString originator;                  // 先発品 or 準先発品
    bool originatorWithGenerics = false; // ○: an originator with generics of its form and strength
    QString price;                       // 薬価, a decimal number
    QString expiry;                      // 経過措置による使用期限, e.g. "R8.3.31まで"
    QString note;                        // 備考
    QString source;                      // file (and sheet) it came from
    int row = 0;                         // its row there
};
