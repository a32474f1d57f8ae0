#pragma once

#include <QAnyStringView>
#include <QStringView>
#include <algorithm>
#include <type_traits>

// Where the name sought stands among the names of some elements (columns,
// parameters), letter case ignored: the first one's position, -1 when none
// is. `nameOf` gives an element's name. The name sought is a view, so that
// a name written in the code is compared without making a string of it
// first; names of another length are told apart without comparing them (a
// name in UTF-8 only when all ASCII, where its bytes are its characters).
template <typename Elements, typename NameOf>
qsizetype FindName(const Elements& elements, QAnyStringView sought, NameOf nameOf)
{
    const qsizetype length = sought.visit([](auto view) -> qsizetype {
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>) {
            if (std::any_of(view.begin(), view.end(), [](auto c) { return uchar(c) >= 0x80; }))
                return -1;
        }
        return view.size();
    });
    qsizetype position = 0;
    for (const auto& element : elements) {
        const QStringView name = nameOf(element);
        if ((length < 0 || length == name.size()) && QAnyStringView::compare(name, sought, Qt::CaseInsensitive) == 0)
            return position;
        ++position;
    }
    return -1;
}
