// The settings file: the INI reader and writer on any text, and the
// settings store loading it and saving it back.
#include "FuzzSupport.h"
#include "core/db/install/Paths.h"
#include "core/settings/IniFile.h"
#include "core/settings/Options.h"

QD_FUZZ_TARGET("ini")
{
    using namespace qdfuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qd::IniFile ini = qd::IniFile::fromText(text);
    ini.ReadString("Optionen", "ProxyServer", "");
    ini.ReadInteger("Position", "Left", -1);
    ini.ReadFloat("Optionen", "Splitter", 0.5, ',');
    ini.WriteString("Optionen", "ProxyServer", "proxy\r\nzweite Zeile");
    ini.WriteInteger("Neu", "Zahl", 42);
    check(ini.ReadString("Optionen", "ProxyServer", "") == "proxy", "a written value does not read back");
    check(ini.ReadInteger("Neu", "Zahl", 0) == 42, "a written number does not read back");
    // Writing and reading again keeps every value.
    const qd::IniFile reread = qd::IniFile::fromText(ini.Text());
    check(reread.ReadString("Optionen", "ProxyServer", "") == "proxy", "a value is lost on writing");
    check(ini.Text().size() <= 2 * size + 256, "the written file out of proportion");

    static const std::string file = Workspace::get().dir() + "Optionen.ini";
    writeFile(file, text);
    guarded([&] {
        qd::TQDOptionen options;
        options.Load();
        options.Save();
    });
}
