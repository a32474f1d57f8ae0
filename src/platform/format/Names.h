#pragma once

#include <QAnyStringView>
#include <QStringView>
#include <algorithm>
#include <type_traits>

// A column's or a parameter's name against one sought, letter case ignored.
// The name sought is a view, so that a name written in the code is compared
// without making a string of it first; names of another length are told
// apart without comparing them (a name in UTF-8 only when all ASCII, where
// its bytes are its characters).
inline bool SameName(QStringView name, QAnyStringView sought)
{
    const qsizetype length = sought.visit([](auto view) -> qsizetype {
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>) {
            if (std::any_of(view.begin(), view.end(), [](auto c) { return uchar(c) >= 0x80; }))
                return -1;
        }
        return view.size();
    });
    return (length < 0 || length == name.size()) && QAnyStringView::compare(name, sought, Qt::CaseInsensitive) == 0;
}
