// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer's one icon table. The indexes are fixed; the pictures come from
// the desktop's icon theme when it has them, else from drawings of our own.
#include <QIcon>

class QWidget;

namespace ImageIndex {
enum : int {
    MainCategory = 0, // main category, keyword
    SubCategory = 1,  // collapsed sub-category
    SubCategoryOpen = 2,
    Article = 3, // loaded article; tab "Artikel"
    Close = 4,
    InstallDatabase = 6,
    DatabaseInfo = 7,
    Options = 11,
    Search = 12,      // tab "Suchen"
    Tree = 13,        // tab "Artikelübersicht"
    InfosFilled = 14, // tab "Informationen" with entries
    ArticleNotLoaded = 15,
    Print = 16,
    InfosEmpty = 17,
    AddFavorite = 18,
    Expand = 19,
    Collapse = 20,
    Back = 21,
    Forward = 22,
    QuickStart = 23,
    Feedback = 24,
    NoteFilled = 25,
    NoteEmpty = 26,
    KeyWords = 27, // tab "Schlüsselwörter"
    Editorial = 28,
    Count = 29
};
}

// The icon of index; an empty icon for an index without a picture.
QIcon ImageList1(int index);

// The image of a tab of a page control: kept with the tab and shown as the
// icon of its tab (once the tab sits in its QTabWidget).
void SetTabImage(QWidget* tab, int imageIndex);
int TabImageIndex(const QWidget* tab);
