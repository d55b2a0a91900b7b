// The function table of a setup: the breakpoint table of the definition model with its
// exchange through setup items, so a table edit is an undoable step of the setup.
#pragma once

#include "model/kelmcom_functiontable.h"

class SetupItem;

class FunctionTable : public kelmcom::FunctionTable
{
public:
    FunctionTable() = default;
    FunctionTable(const kelmcom::FunctionTable& table) : kelmcom::FunctionTable(table) {}

    // The storage form of the sensor item that the setup item stands for; null clears the
    // entries.
    void loadFromSetup(SetupItem& sensor);
    void loadFromSetup(const SetupItem* sensor);
    // The storage form through the setup: one undo step, "Function table"; null does nothing.
    void saveToSetup(SetupItem& sensor) const;
    void saveToSetup(SetupItem* sensor) const;
};
