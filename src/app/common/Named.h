// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every control and action carries its design name as objectName, so that
// code, tests and tools find it by that name.
#include <QString>

template <class T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}
