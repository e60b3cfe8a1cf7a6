/*
 * Builds configuration trees in memory for the tests and checks that what they save to disk reads
 * back leaf for leaf. A group save reaches the living fixture through the installed hooks, writes
 * the group's file and keeps a typed text copy of its leaves; after the test the file is parsed
 * and compared with that copy. Both sides share one form of path and of "type:value" text, so a
 * change to one needs the same change in the other. A separate catcher gathers Qt warnings while
 * it lives.
 */
#ifndef TESTS_PLUGINS_PDCONTROL_KELTOTREE_H
#define TESTS_PLUGINS_PDCONTROL_KELTOTREE_H

// A configuration root of the test's own, installed as the root the lower
// layers see, whose group saves write the group files inside a temporary
// root; builders for working sets, materials and modules; and a reader of
// the saved files through Python's xml.etree, independent of the tree's own
// XML code.

#include "core/ConfigGroups/ConfigGroups.h"
#include "core/ConfigGroups/ConfigStore.h"
#include "utilities/Configuration.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "platform/Paths.h"
#include "TempRoot.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One fixture lives at a time, since the hooks and s_current are shared by the whole process. A
// derived fixture that overrides TearDown has to call this one's, or its saved files are never
// compared.
class KeltoTree : public ::testing::Test
{
public:
    KeltoTree()
    {
        s_current = this;
        ConfigStore::SHooks hooks;
        // The lambdas capture nothing and find the fixture through s_current, which is why it is
        // set first; while it is null the root is null and a save does nothing.
        hooks.root = [] { return s_current ? s_current->m_root.get() : nullptr; };
        hooks.saveGroup = [](const char* group) {
            if (s_current)
                s_current->saveGroup(group);
        };
        ConfigStore::Install(hooks);
    }
    ~KeltoTree() override
    {
        // Members are destroyed after this body, so the hooks are gone before m_root is freed.
        ConfigStore::Uninstall();
        s_current = nullptr;
    }

    ConfigItem* root() { return m_root.get(); }
    ConfigItem* plugin() { return m_root->getItem("plugins.Multi-Application Control", true); }
    ConfigItem* workingSets() { return m_root->getItem("VRWorkingSets", true); }
    ConfigItem* materials() { return m_root->getItem("VRMaterials", true); }

    // A working set with its identity leaves (serial -1: none).
    ConfigItem* addWorkingSet(int serial, int model, ConfigItem* parent = nullptr)
    {
        auto* set = new ConfigItem("workingSet");
        // A value of -1 writes no leaf at all: addWorkingSet(-1, 7) gives a set holding WSMT_model
        // 7 and no WSMT_serial.
        if (serial != -1)
            set->setInt("WSMT_serial", serial);
        if (model != -1)
            set->setInt("WSMT_model", model);
        (parent ? parent : workingSets())->addChild(set);
        return set;
    }
    // A working set made current.
    ConfigItem* addCurrentWorkingSet(int serial, int model)
    {
        // Written as given, -1 included, whereas the set itself leaves out a leaf of -1.
        plugin()->setInt("current_WSMT_serial", serial);
        plugin()->setInt("current_WSMT_model", model);
        return addWorkingSet(serial, model);
    }
    static ConfigItem* addChannel(ConfigItem* set, int material, int controlMode = 0)
    {
        auto* channel = new ConfigItem("channel");
        channel->setInt("material", material);
        channel->setInt("control_mode", controlMode);
        set->getItem("channels", true)->addChild(channel);
        return channel;
    }
    static ConfigItem* addModule(ConfigItem* set, int type, int address = 1)
    {
        auto* module = new ConfigItem("module");
        module->setInt("type", type);
        module->setInt("address", address);
        set->getItem("modules", true)->addChild(module);
        return module;
    }
    ConfigItem* addMaterial(const char* name, int type)
    {
        auto* material = new ConfigItem("material");
        material->setString("name", name);
        material->setInt("type", type);
        materials()->addChild(material);
        return material;
    }
    // Presets of a material and the default among them.
    static void setPresets(ConfigItem* material, std::vector<double> presets, int defaultPreset)
    {
        ConfigItem* node = material->getItem("rates.presets", true);
        for (double preset : presets) {
            auto* item = new ConfigItem("preset");
            item->setDoubleValue(preset);
            item->setType(ConfigItem::eFloat);
            // Given again once the node is an eFloat, the type by which Snapshot records it as a
            // "float:" leaf.
            item->setDoubleValue(preset);
            node->addChild(item);
        }
        // A negative defaultPreset writes no leaf.
        if (defaultPreset >= 0)
            material->setInt("rates.defaultPreset", defaultPreset);
    }

    std::string groupFile(const char* group) const
    {
        // A group without a row gives an empty path, which saveGroup turns into a test failure.
        const int row = FindConfigGroupRow(group);
        return row < 0 ? std::string() : m_temp.path(kConfigGroups[row].file);
    }
    void saveGroup(const char* group)
    {
        const std::string path = groupFile(group);
        // A fatal assertion returns from the function, so an unknown group is neither counted nor
        // written. These macros also require saveGroup to return void.
        ASSERT_FALSE(path.empty()) << group;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Counted before the write, so savesOf includes a save whose file could not be written.
        m_saved.push_back(group);
        ConfigItem* node = m_root->getItem(group, true);
        ASSERT_TRUE(node->save(path)) << path;
        // What the file must hold, from the tree as it was saved.
        std::map<std::string, std::string> leaves;
        leaves["@root"] = "name:" + node->getName();
        Snapshot(node, "", leaves);
        // Keyed by path: a second save of a group replaces the leaves just as it replaces the
        // file, while m_saved keeps both entries. Changes made to the tree after the save are not
        // expected in the file.
        m_written[path] = leaves;
    }

    // Every file written is read back independently and must hold the tree
    // as it was when it was last saved.
    void TearDown() override
    {
        if (m_written.empty())
            return;
        // Without Python the comparison is skipped with a printed note and the test does not fail
        // for it.
        if (!HavePython()) {
            std::printf("python3 is missing: %zu saved files not read back\n", m_written.size());
            return;
        }
        for (const auto& file : m_written) {
            SCOPED_TRACE(file.first);
            const std::map<std::string, std::string> read = ReadBack(file.first);
            // The sizes reveal leaves that the file has beyond the tree's; the loop below finds
            // those missing or different.
            EXPECT_EQ(read.size(), file.second.size());
            for (const auto& leaf : file.second) {
                auto found = read.find(leaf.first);
                if (found == read.end()) {
                    ADD_FAILURE() << "missing in the file: " << leaf.first;
                } else if (leaf.second.rfind("float:", 0) == 0) {
                    EXPECT_TRUE(IsFloat(found->second, std::stod(leaf.second.substr(6)))) << leaf.first;
                } else {
                    EXPECT_EQ(found->second, leaf.second) << leaf.first;
                }
            }
        }
    }

    // The leaves below node in ReadBack's form.
    static void Snapshot(ConfigItem* node, const std::string& prefix, std::map<std::string, std::string>& leaves)
    {
        // Numbers siblings per name from 0: children channel, name, channel become channel[0],
        // name[0], channel[1].
        std::map<std::string, int> seen;
        for (int i = 0; i < node->getChildCount(); ++i) {
            ConfigItem* child = node->getChild(i);
            const std::string name = child->getName();
            const std::string path = prefix + name + "[" + std::to_string(seen[name]++) + "]";
            switch (child->getType()) {
            case ConfigItem::eInteger: leaves[path] = Int(child->getIntValue()); break;
            case ConfigItem::eFloat: {
                char text[64];
                // 17 significant digits bring back the exact double when TearDown parses the text.
                std::snprintf(text, sizeof text, "float:%.17g", child->getDoubleValue());
                leaves[path] = text;
                break;
            }
            case ConfigItem::eString: leaves[path] = "string:" + child->getStringValue(); break;
            case ConfigItem::eBoolean: leaves[path] = Bool(child->getBoolValue()); break;
            // Other types count as inner nodes and add no entry themselves, so an empty one leaves
            // no trace here, nor in the script, which walks items without a type attribute in the
            // same way.
            default: Snapshot(child, path + "/", leaves); break;
            }
        }
    }
    int savesOf(const char* group) const
    {
        int count = 0;
        for (const std::string& saved : m_saved)
            count += saved == group ? 1 : 0;
        return count;
    }

    static bool HavePython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

    // Every leaf of a saved file as "a[0]/b[1]/c[0]" (k-th sibling of that
    // name) to its value; floats are rounded to single precision by Python
    // and written with full digits.
    static std::map<std::string, std::string> ReadBack(const std::string& file)
    {
        // With -c the file name arrives as sys.argv[1]. A float too large for single precision
        // makes struct.pack raise, so the script exits with an error and ReadBack reports it.
        static const char* const kScript = R"PY(
import struct, sys
import xml.etree.ElementTree as ET
def walk(element, prefix):
    seen = {}
    for item in element.findall('item'):
        name = item.get('name')
        k = seen.get(name, 0)
        seen[name] = k + 1
        path = prefix + name + '[' + str(k) + ']'
        kind = item.get('type')
        if kind is None:
            walk(item, path + '/')
            continue
        text = item.text or ''
        if kind == 'float':
            text = repr(struct.unpack('<f', struct.pack('<f', float(text)))[0])
        print(path + '\t' + kind + '\t' + text)
root = ET.parse(sys.argv[1]).getroot()
print('@root\tname\t' + str(root.get('name')))
walk(root, '')
)PY";
        std::map<std::string, std::string> leaves;
        QProcess python;
        python.start("python3", QStringList() << "-c" << kScript << QString::fromStdString(file));
        // Also taken when python3 does not start or runs beyond 30 seconds. The empty map returned
        // then makes TearDown report the file's leaves as missing too.
        if (!python.waitForFinished(30000) || python.exitCode() != 0) {
            ADD_FAILURE() << "python3 could not read " << file << ": "
                          << python.readAllStandardError().toStdString();
            return leaves;
        }
        const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const QStringList parts = line.split('\t');
            // An empty string value still gives three parts, because this split keeps empty ones.
            if (parts.size() == 3)
                leaves[parts[0].toStdString()] = parts[1].toStdString() + ":" + parts[2].toStdString();
        }
        return leaves;
    }
    // Int, Bool and Str build the text ReadBack returns, such as "integer:5" or "boolean:true",
    // for direct comparison.
    static std::string Int(int value) { return "integer:" + std::to_string(value); }
    static std::string Bool(bool value) { return std::string("boolean:") + (value ? "true" : "false"); }
    static std::string Str(const char* value) { return std::string("string:") + value; }
    // True when the leaf is a float holding value rounded to single precision.
    static bool IsFloat(const std::string& leaf, double value)
    {
        // The prefix test comes first because std::stod throws on text that is no number. For 0.1
        // the file side reads 0.10000000149011612, which equals 0.1 cast to float and back but not
        // the double 0.1.
        return leaf.rfind("float:", 0) == 0 && std::stod(leaf.substr(6)) == static_cast<double>(static_cast<float>(value));
    }

    LoggedTempRoot m_temp;
    std::unique_ptr<ConfigItem> m_root = std::make_unique<ConfigItem>("root");
    std::vector<std::string> m_saved;
    std::map<std::string, std::map<std::string, std::string>> m_written; // file: leaves

private:
    static inline KeltoTree* s_current = nullptr;
};

// Collects the consistency checks reported on the warning channel.
class WarningCatcher
{
public:
    WarningCatcher()
    {
        // The texts are static because the handler is a plain function pointer and cannot capture.
        // They outlive the catcher until the next one clears them, so a nested catcher would empty
        // the outer one's list.
        s_texts.clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            // Messages of other types are dropped, and none is passed on to the previous handler.
            if (type == QtWarningMsg)
                s_texts.push_back(text.toStdString());
        });
    }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    // How many reports name the expression.
    static int Count(const std::string& expression)
    {
        int count = 0;
        // The closing quote is part of the match, so Count("row < 4") does not count a report of
        // "row < 40".
        for (const std::string& text : s_texts)
            count += text.find("ASSERT: \"" + expression + "\"") != std::string::npos ? 1 : 0;
        return count;
    }
    // Counts all warnings caught, not just the consistency checks.
    static std::size_t Total() { return s_texts.size(); }

private:
    QtMessageHandler m_previous;
    static inline std::vector<std::string> s_texts;
};

#endif
