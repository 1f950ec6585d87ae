// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the viewer benchmarks share: the main window's controls, found by
// their objectName as tests and tools find them.
#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

template <class T>
T* control(QObject* root, const char* name)
{
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    if (!found) throw std::runtime_error(std::string("Kein Steuerelement ") + name + " im Hauptfenster");
    return found;
}
