#ifndef UTILITIES_CONFIGURATION_H
#define UTILITIES_CONFIGURATION_H

// The configuration tree. Every setting lives in one tree of ConfigItem nodes:
// branches (untyped) hold further nodes, typed leaves hold one value. Code
// reaches a node by a dotted path ("Display.Touch Screen Sound"), reads with a
// default (a missing leaf is created holding the default) and writes values;
// a value of another type is converted into the node's type.
//
// Each child of the root is one configuration group, stored in its own XML
// file ("configuration" element with "item" elements below it).
//
// Locking: every node has its own (non-recursive) lock guarding its children
// and its values. No operation ever holds two node locks at once: a lookup
// releases a node's lock before it descends into a child. Destroying a node
// takes no lock, so no other thread may be using that subtree at that moment.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class QMutex;
class QString;

namespace tinyxml2 {
class XMLNode;
class XMLElement;
} // namespace tinyxml2

enum class ConfigLoadResult { Loaded, Missing, Invalid };

class ConfigItem
{
public:
    enum EType { eUntyped = 0, eInteger = 1, eFloat = 2, eString = 3, eBoolean = 4 };

    // A new untyped node. A dotted name makes a chain: "Password.Admin" is a
    // node "Password" with one child "Admin". An empty name is reported as a
    // failed consistency check and kept.
    explicit ConfigItem(const std::string& itemName);
    // A group node read from a parsed configuration document: it takes the name
    // of the "configuration" element and reads its "item" elements. A document
    // without that element gives an empty node with an empty name.
    explicit ConfigItem(const tinyxml2::XMLNode* document);
    virtual ~ConfigItem();

    ConfigItem(const ConfigItem&) = delete;
    ConfigItem& operator=(const ConfigItem&) = delete;

    // Reads one group file. Missing: there is no such file. Invalid: it is
    // not a regular file, is larger than 4 MiB (far more than any group),
    // cannot be read, does not parse, is empty or holds no "configuration"
    // element; why (when given) then says which. Nothing is logged: the
    // caller decides. Loaded: out holds the group node.
    static ConfigLoadResult loadFile(const std::string& path, std::unique_ptr<ConfigItem>& out,
                                     std::string* why = nullptr);

    std::string getName() const;
    // Renames the node. Only for a node no other thread can reach yet (a group
    // just read from its file): lookups compare names under the parent's lock.
    void setName(const std::string& name);

    int getChildCount() const;
    ConfigItem* getChild(int index) const; // null when out of range
    int getType() const;
    void setType(int type); // the type code only; the stored values stay

    // Ownership of an attached node passes to this node.
    void addChild(ConfigItem* child);
    // Insert next to an existing child. False (nothing done, the caller keeps
    // newItem) when either is null or existing is not a child of this node.
    bool insertChildAfter(ConfigItem* newItem, ConfigItem* existing);
    bool insertChildBefore(ConfigItem* newItem, ConfigItem* existing);
    void removeChild(const std::string& name); // destroys every child of that name
    void removeChild(ConfigItem* child);        // destroys that child, if it is one
    ConfigItem* takeChild(ConfigItem* child);   // detaches it; the caller owns it
    void removeAllChildren();

    // The node at a dotted path. Every node on the way is created when missing;
    // the last one only when create is set (otherwise null when it is missing).
    ConfigItem* getItem(const std::string& path, bool create);
    bool hasItem(const char* path);

    // Debug print of the subtree. Values below a node named "Password" are
    // printed as "****".
    void dump(FILE* stream, int indent);

    // Values of this node (see Configuration.cpp for the conversions).
    void setStringValue(const std::string& value);
    std::string getStringValue();
    void setIntValue(int value);
    int getIntValue();
    void setDoubleValue(double value);
    double getDoubleValue();
    void setBoolValue(bool value);
    bool getBoolValue();

    // Values by path; the path exists afterwards. A read of an untyped leaf
    // gives it the type of the read and stores the default; a read of a branch
    // (untyped, with children) leaves it a branch and returns the default.
    int getInt(const std::string& path, int defaultValue);
    double getDouble(const std::string& path, double defaultValue);
    std::string getString(const std::string& path, const char* defaultValue);
    bool getBool(const std::string& path, bool defaultValue);
    void setInt(const std::string& path, int value);
    void setDouble(const std::string& path, double value);
    void setString(const std::string& path, const std::string& value);
    void setString(const std::string& path, const QString& value); // Latin-1 text
    void setString(const std::string& path, const char* value);    // null: empty text
    void setBool(const std::string& path, bool value);

    // Files.
    void readItem(const tinyxml2::XMLElement* element);
    void writeXml(tinyxml2::XMLElement* element);
    // Writes this node as a whole configuration document. The file is written
    // through a temporary file in the same folder and renamed over the old one,
    // so a power cut leaves the old or the new file whole. False (logged) when
    // it could not be written; the old file is then untouched.
    bool save(const std::string& path);

    // Makes this node's type, values and children equal to fresh's, consuming
    // fresh. Existing children are reused when matched by name (the k-th child
    // named X matches the k-th child named X of fresh), so pointers held into
    // the tree stay valid and see the new values; unmatched nodes of fresh are
    // moved in; existing nodes no longer present are detached and handed to
    // retired, which the caller keeps alive. The child order becomes fresh's.
    void assignFrom(ConfigItem& fresh, std::vector<std::unique_ptr<ConfigItem>>& retired);

private:
    void readItemAt(const tinyxml2::XMLElement* element, int depth);
    ConfigItem* findChild(const char* name, std::size_t length, bool create);
    void setParent(ConfigItem* parent);
    void dumpNode(FILE* stream, int indent, bool masked);
    static void destroyAll(std::vector<ConfigItem*>& nodes);

    // The one shape of the typed accessors, for T = int, double,
    // std::string and bool: a set gives an untyped node T's type, a read
    // gives it T's type and zero, a read by path stores the default.
    template <typename T> void setValue(const T& value);
    template <typename T> T getValue();
    template <typename T> T getByPath(const std::string& path, const T& defaultValue);

    // With the node's lock held: store into / read from a typed node,
    // converting to or from its type (the conversion table of each type).
    void store(const std::string& value);
    void store(int value);
    void store(double value);
    void store(bool value);
    void read(std::string& value) const;
    void read(int& value) const;
    void read(double& value) const;
    void read(bool& value) const;
    std::string readString() const;
    // With the lock held, before a read of the given type: an untyped leaf
    // takes that type (holding its zero); false for a branch (untyped with
    // children), which stays a branch.
    bool takeTypeForRead(int type);

    QMutex* m_pLock;
    std::string m_name;
    std::vector<ConfigItem*> m_children;
    ConfigItem* m_pParent;
    int m_type;
    int m_intValue;
    float m_floatValue;
    std::string m_stringValue;
    bool m_boolValue;
};

#endif
