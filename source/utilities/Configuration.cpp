#include "utilities/Configuration.h"

#include "utilities/FileUtilities.h"
#include "utilities/ProgramLog.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A hand-edited item name such as "a.b.c" becomes a chain of nodes; names
// that would nest deeper than this are not read (the tree is walked
// recursively when it is written, so its depth must stay small).
const int kMaxNameLevels = 16;
// The deepest node read below the node a file is read into. A saved file
// nests one element per level, and the XML reader refuses documents nested
// deeper than 100 elements: a tree read from a file must save into one that
// reads back.
const int kMaxReadDepth = 64;

const char* const kPasswordGroup = "Password";

// The largest group file read: far more than any real group holds (the
// largest are some ten kilobytes). A bigger one is treated as damaged, so a
// runaway file never costs the memory and the start-up time of its tree.
const long long kMaxGroupFileBytes = 4LL * 1024 * 1024;

// printf into a std::string, complete whatever the length of the result.
std::string Format(const char* format, ...) PELVAN_PRINTF(1, 2);
std::string Format(const char* format, ...)
{
    char small[64];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (length > 0 && static_cast<std::size_t>(length) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(length));
    } else if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(&text[0], text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

// atoi without its undefined overflow: out-of-range numbers give the int limit.
int TextToInt(const std::string& text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double TextToDouble(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// Truncation toward zero; beyond the int range the nearest limit, NaN gives 0.
int DoubleToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// The nearest single-precision value; magnitudes beyond the float range
// become infinities (as the hardware conversion would, without relying on it).
float Narrow(double value)
{
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(FLT_MAX))
        return value > 0 ? HUGE_VALF : -HUGE_VALF;
    return static_cast<float>(value);
}

const char* TypeName(int type)
{
    switch (type) {
    case ConfigItem::eInteger:
        return "integer";
    case ConfigItem::eFloat:
        return "float";
    case ConfigItem::eString:
        return "string";
    case ConfigItem::eBoolean:
        return "boolean";
    default:
        return nullptr;
    }
}

// The type code of an XML "type" attribute; 0 when it is none of the four.
int TypeFromName(const char* name)
{
    if (std::strcmp(name, "string") == 0)
        return ConfigItem::eString;
    if (std::strcmp(name, "integer") == 0)
        return ConfigItem::eInteger;
    if (std::strcmp(name, "float") == 0)
        return ConfigItem::eFloat;
    if (std::strcmp(name, "boolean") == 0)
        return ConfigItem::eBoolean;
    return ConfigItem::eUntyped;
}

// Saves never overlap: they share the temporary-file naming scheme.
std::mutex g_saveLock;

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// XML 1.0 holds tab, LF and CR of the characters below the space and none
// of the others (not even as a character reference): a string value with
// one of them cannot be written to a configuration file. which: the first.
bool XmlCannotHoldCharacter(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 && u != '\t' && u != '\n' && u != '\r';
}

bool XmlCannotHold(const std::string& value, unsigned char* which)
{
    for (const char c : value) {
        if (XmlCannotHoldCharacter(c)) {
            *which = static_cast<unsigned char>(c);
            return true;
        }
    }
    return false;
}

// The XML printer that keeps a CR: a reader turns every CR of the file's
// text (in CDATA as well) into a LF, so a CR of a value or a name is
// written as the reference "&#13;", which reads back as the CR. The
// printer itself writes none of its own.
class CConfigPrinter : public tinyxml2::XMLPrinter
{
public:
    explicit CConfigPrinter(FILE* file) : XMLPrinter(file) {}
    using XMLPrinter::Write;

protected:
    void Write(const char* data, size_t size) override
    {
        const char* start = data;
        const char* const end = data + size;
        for (const char* p = data; p < end; ++p) {
            if (*p != '\r')
                continue;
            if (p > start)
                XMLPrinter::Write(start, static_cast<size_t>(p - start));
            XMLPrinter::Write("&#13;", 5);
            start = p + 1;
        }
        if (end > start)
            XMLPrinter::Write(start, static_cast<size_t>(end - start));
    }
    void Putc(char ch) override
    {
        if (ch == '\r')
            XMLPrinter::Write("&#13;", 5);
        else
            XMLPrinter::Putc(ch);
    }
};

// Writes the document so that a power cut at any moment leaves either the old
// or the new file whole: the text goes to a temporary file in the same folder,
// which is flushed to the medium and then renamed over the old file.
//
// The temporary file is made new (a leftover of an earlier power cut is
// removed first) and never through a link: a link planted at its name cannot
// make the save overwrite the link's target. A link at the file's own name is
// followed (the link stays and its target is replaced), except one on the
// data card that leads off it: such a file is not written.
bool WriteDocumentSafely(const std::string& requestedPath, tinyxml2::XMLDocument& document)
{
    std::lock_guard<std::mutex> guard(g_saveLock);

    if (WriteWouldLeaveCard(requestedPath)) {
        CProgramLog::Log(eLogError, "Config file %s is a link off the data card: not written", requestedPath.c_str());
        return false;
    }
    std::string path = requestedPath;
    struct stat linkInfo;
    if (::lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }

    struct stat oldInfo;
    const bool hadOldFile = ::stat(path.c_str(), &oldInfo) == 0;
    if (hadOldFile && S_ISDIR(oldInfo.st_mode))
        return false;

    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());
    const mode_t mode = hadOldFile ? (oldInfo.st_mode & 07777) : 0644; // keep the old file's permissions
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (descriptor < 0)
        return false;
    FILE* file = ::fdopen(descriptor, "w");
    if (!file) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return false;
    }

    // tinyxml2 does not check its writes; a short write shows in the stream's
    // error flag or in the flush.
    CConfigPrinter printer(file);
    document.Print(&printer);
    bool ok = !document.Error();
    ok = std::fflush(file) == 0 && ok;
    ok = !std::ferror(file) && ok;
    if (ok && hadOldFile)
        ::fchmod(descriptor, mode); // past the umask
    ok = ok && ::fsync(descriptor) == 0;
    ok = std::fclose(file) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }

    // Make the rename itself durable.
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// The whole of a group file, read only when it is a regular file of at most
// kMaxGroupFileBytes (opened without blocking, so a FIFO or a device at the
// path cannot hold the caller). False with the reason otherwise.
bool ReadGroupFileText(const std::string& path, std::string& text, bool& missing, std::string& why)
{
    missing = false;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        missing = errno == ENOENT || errno == ENOTDIR;
        why = std::strerror(errno);
        return false;
    }
    struct stat info;
    bool ok = ::fstat(descriptor, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
        why = "not a regular file";
        ok = false;
    } else if (ok && info.st_size > kMaxGroupFileBytes) {
        why = Format("%lld bytes, more than any group holds", static_cast<long long>(info.st_size));
        ok = false;
    }
    if (ok) {
        // Read to the end (the size may have changed since), never past the bound.
        text.clear();
        char chunk[16384];
        for (;;) {
            const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                why = std::strerror(errno);
                ok = false;
                break;
            }
            if (got == 0)
                break;
            if (text.size() + static_cast<std::size_t>(got) > static_cast<std::size_t>(kMaxGroupFileBytes)) {
                why = "more bytes than any group holds";
                ok = false;
                break;
            }
            text.append(chunk, static_cast<std::size_t>(got));
        }
    }
    ::close(descriptor);
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and structure

ConfigItem::ConfigItem(const std::string& itemName)
    : m_pLock(new QMutex), m_pParent(nullptr), m_type(eUntyped), m_intValue(0), m_floatValue(0.0f),
      m_boolValue(false)
{
    PELVAN_ASSERT(itemName.length() > 0);
    std::size_t dot = itemName.find('.');
    if (dot == std::string::npos) {
        m_name = itemName;
        return;
    }
    // "a.b.c": this node is "a", with a chain "b" -> "c" below it.
    m_name = itemName.substr(0, dot);
    ConfigItem* tail = this;
    for (;;) {
        const std::size_t start = dot + 1;
        dot = itemName.find('.', start);
        const std::size_t length = dot == std::string::npos ? std::string::npos : dot - start;
        auto* link = new ConfigItem(itemName.substr(start, length));
        link->m_pParent = tail;
        tail->m_children.push_back(link);
        tail = link;
        if (dot == std::string::npos)
            break;
    }
}

ConfigItem::ConfigItem(const tinyxml2::XMLNode* document)
    : m_pLock(new QMutex), m_pParent(nullptr), m_type(eUntyped), m_intValue(0), m_floatValue(0.0f),
      m_boolValue(false)
{
    const tinyxml2::XMLElement* root = document ? document->FirstChildElement("configuration") : nullptr;
    if (!root)
        return;
    const char* name = root->Attribute("name");
    m_name = name ? name : "";
    for (const tinyxml2::XMLElement* item = root->FirstChildElement("item"); item;
         item = item->NextSiblingElement("item"))
        readItem(item);
}

ConfigItem::~ConfigItem()
{
    // Iterative, so a long chain of nodes cannot exhaust the stack.
    std::vector<ConfigItem*> pending;
    pending.swap(m_children);
    while (!pending.empty()) {
        ConfigItem* node = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), node->m_children.begin(), node->m_children.end());
        node->m_children.clear();
        delete node;
    }
    delete m_pLock;
}

void ConfigItem::destroyAll(std::vector<ConfigItem*>& nodes)
{
    for (ConfigItem* node : nodes)
        delete node;
    nodes.clear();
}

ConfigLoadResult ConfigItem::loadFile(const std::string& path, std::unique_ptr<ConfigItem>& out, std::string* why)
{
    out.reset();
    std::string text;
    std::string reason;
    bool missing = false;
    if (!ReadGroupFileText(path, text, missing, reason)) {
        if (why)
            *why = reason;
        return missing ? ConfigLoadResult::Missing : ConfigLoadResult::Invalid;
    }
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        if (why)
            *why = document.ErrorStr() ? document.ErrorStr() : "does not parse";
        return ConfigLoadResult::Invalid;
    }
    if (!document.FirstChildElement("configuration")) {
        if (why)
            *why = "no configuration element";
        return ConfigLoadResult::Invalid;
    }
    out.reset(new ConfigItem(static_cast<const tinyxml2::XMLNode*>(&document)));
    return ConfigLoadResult::Loaded;
}

std::string ConfigItem::getName() const
{
    QMutexLocker guard(m_pLock);
    return m_name;
}

void ConfigItem::setName(const std::string& name)
{
    PELVAN_ASSERT(name.find('.') == std::string::npos);
    QMutexLocker guard(m_pLock);
    m_name = name;
}

int ConfigItem::getChildCount() const
{
    QMutexLocker guard(m_pLock);
    return static_cast<int>(m_children.size());
}

ConfigItem* ConfigItem::getChild(int index) const
{
    QMutexLocker guard(m_pLock);
    if (index < 0 || static_cast<std::size_t>(index) >= m_children.size())
        return nullptr;
    return m_children[static_cast<std::size_t>(index)];
}

int ConfigItem::getType() const
{
    QMutexLocker guard(m_pLock);
    return m_type;
}

void ConfigItem::setType(int type)
{
    QMutexLocker guard(m_pLock);
    m_type = type;
}

void ConfigItem::setParent(ConfigItem* parent)
{
    QMutexLocker guard(m_pLock);
    m_pParent = parent;
}

void ConfigItem::addChild(ConfigItem* child)
{
    if (!child || child == this)
        return;
    child->setParent(this);
    QMutexLocker guard(m_pLock);
    m_children.push_back(child);
}

bool ConfigItem::insertChildAfter(ConfigItem* newItem, ConfigItem* existing)
{
    if (!newItem || !existing || newItem == this)
        return false;
    {
        QMutexLocker guard(m_pLock);
        auto it = std::find(m_children.begin(), m_children.end(), existing);
        if (it == m_children.end())
            return false;
        m_children.insert(it + 1, newItem);
    }
    newItem->setParent(this);
    return true;
}

bool ConfigItem::insertChildBefore(ConfigItem* newItem, ConfigItem* existing)
{
    if (!newItem || !existing || newItem == this)
        return false;
    {
        QMutexLocker guard(m_pLock);
        auto it = std::find(m_children.begin(), m_children.end(), existing);
        if (it == m_children.end())
            return false;
        m_children.insert(it, newItem);
    }
    newItem->setParent(this);
    return true;
}

void ConfigItem::removeChild(const std::string& name)
{
    std::vector<ConfigItem*> removed;
    {
        QMutexLocker guard(m_pLock);
        std::vector<ConfigItem*> kept;
        kept.reserve(m_children.size());
        for (ConfigItem* child : m_children)
            (child->m_name == name ? removed : kept).push_back(child);
        m_children.swap(kept);
    }
    destroyAll(removed);
}

void ConfigItem::removeChild(ConfigItem* child)
{
    delete takeChild(child);
}

ConfigItem* ConfigItem::takeChild(ConfigItem* child)
{
    if (!child)
        return nullptr;
    {
        QMutexLocker guard(m_pLock);
        auto it = std::find(m_children.begin(), m_children.end(), child);
        if (it == m_children.end())
            return nullptr;
        m_children.erase(it);
    }
    child->setParent(nullptr);
    return child;
}

void ConfigItem::removeAllChildren()
{
    std::vector<ConfigItem*> removed;
    {
        QMutexLocker guard(m_pLock);
        removed.swap(m_children);
    }
    destroyAll(removed);
    PELVAN_ASSERT(getChildCount() == 0);
}

// ---------------------------------------------------------------------------
// Path lookup

ConfigItem* ConfigItem::findChild(const char* name, std::size_t length, bool create)
{
    QMutexLocker guard(m_pLock);
    for (ConfigItem* child : m_children) {
        if (child->m_name.size() == length && std::memcmp(child->m_name.data(), name, length) == 0)
            return child;
    }
    if (!create)
        return nullptr;
    // Searched and appended under one holding of the lock, so two threads
    // asking for the same new name get the same node.
    auto* child = new ConfigItem(std::string(name, length));
    child->m_pParent = this;
    m_children.push_back(child);
    return child;
}

ConfigItem* ConfigItem::getItem(const std::string& path, bool create)
{
    ConfigItem* node = this;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = path.find('.', start);
        if (dot == std::string::npos)
            return node->findChild(path.data() + start, path.size() - start, create);
        // Every node on the way exists afterwards, whatever the flag.
        node = node->findChild(path.data() + start, dot - start, true);
        start = dot + 1;
    }
}

bool ConfigItem::hasItem(const char* path)
{
    return path && getItem(path, false) != nullptr;
}

// ---------------------------------------------------------------------------
// Values. Every conversion runs with the node's lock held.

void ConfigItem::store(const std::string& value)
{
    switch (m_type) {
    case eInteger:
        m_intValue = TextToInt(value);
        break;
    case eFloat:
        m_floatValue = Narrow(TextToDouble(value));
        break;
    case eString:
        m_stringValue = value;
        break;
    case eBoolean:
        m_boolValue = value == "true";
        break;
    default:
        break;
    }
}

void ConfigItem::store(int value)
{
    switch (m_type) {
    case eInteger:
        m_intValue = value;
        break;
    case eFloat:
        m_floatValue = static_cast<float>(value);
        break;
    case eString:
        m_stringValue = Format("%i", value);
        break;
    case eBoolean:
        m_boolValue = value != 0;
        break;
    default:
        break;
    }
}

void ConfigItem::store(double value)
{
    switch (m_type) {
    case eInteger:
        m_intValue = DoubleToInt(value);
        break;
    case eFloat:
        m_floatValue = Narrow(value);
        break;
    case eString:
        m_stringValue = Format("%f", value);
        break;
    case eBoolean:
        m_boolValue = value != 0.0;
        break;
    default:
        break;
    }
}

void ConfigItem::store(bool value)
{
    switch (m_type) {
    case eInteger:
        m_intValue = value ? 1 : 0;
        break;
    case eFloat:
        m_floatValue = value ? 1.0f : 0.0f;
        break;
    case eString:
        m_stringValue = value ? "true" : "false";
        break;
    case eBoolean:
        m_boolValue = value;
        break;
    default:
        break;
    }
}

std::string ConfigItem::readString() const
{
    switch (m_type) {
    case eInteger:
        return Format("%i", m_intValue);
    case eFloat:
        return Format("%.10f", static_cast<double>(m_floatValue));
    case eString:
        return m_stringValue;
    case eBoolean:
        return m_boolValue ? "true" : "false";
    default:
        return std::string();
    }
}

void ConfigItem::read(std::string& value) const
{
    value = readString();
}

void ConfigItem::read(int& value) const
{
    switch (m_type) {
    case eInteger:
        value = m_intValue;
        break;
    case eFloat:
        value = DoubleToInt(static_cast<double>(m_floatValue));
        break;
    case eString:
        value = TextToInt(m_stringValue);
        break;
    case eBoolean:
        value = m_boolValue ? 1 : 0;
        break;
    default:
        value = 0;
        break;
    }
}

void ConfigItem::read(double& value) const
{
    switch (m_type) {
    case eInteger:
        value = static_cast<double>(m_intValue);
        break;
    case eFloat:
        value = static_cast<double>(m_floatValue);
        break;
    case eString:
        value = TextToDouble(m_stringValue);
        break;
    case eBoolean:
        value = m_boolValue ? 1.0 : 0.0;
        break;
    default:
        value = 0.0;
        break;
    }
}

void ConfigItem::read(bool& value) const
{
    switch (m_type) {
    case eInteger:
        value = m_intValue != 0;
        break;
    case eFloat:
        value = m_floatValue != 0.0f;
        break;
    case eString:
        value = m_stringValue == "true";
        break;
    case eBoolean:
        value = m_boolValue;
        break;
    default:
        value = false;
        break;
    }
}

bool ConfigItem::takeTypeForRead(int type)
{
    if (m_type != eUntyped)
        return true;
    // A branch stays a branch: typing it would stop its children being saved.
    if (!m_children.empty())
        return false;
    m_type = type;
    switch (type) {
    case eInteger:
        m_intValue = 0;
        break;
    case eFloat:
        m_floatValue = 0.0f;
        break;
    case eString:
        m_stringValue.clear();
        break;
    case eBoolean:
        m_boolValue = false;
        break;
    default:
        break;
    }
    return true;
}

namespace {

// The node type of each value type.
template <typename T> int TypeCode();
template <> int TypeCode<int>() { return ConfigItem::eInteger; }
template <> int TypeCode<double>() { return ConfigItem::eFloat; }
template <> int TypeCode<std::string>() { return ConfigItem::eString; }
template <> int TypeCode<bool>() { return ConfigItem::eBoolean; }

} // namespace

template <typename T>
void ConfigItem::setValue(const T& value)
{
    QMutexLocker guard(m_pLock);
    if (m_type == eUntyped)
        m_type = TypeCode<T>();
    store(value);
}

template <typename T>
T ConfigItem::getValue()
{
    QMutexLocker guard(m_pLock);
    T value{};
    if (takeTypeForRead(TypeCode<T>()))
        read(value);
    return value;
}

// An untyped leaf takes the type and the default in the same holding of the
// lock as the read; a branch is left alone and gives the default.
template <typename T>
T ConfigItem::getByPath(const std::string& path, const T& defaultValue)
{
    ConfigItem* node = getItem(path, true);
    QMutexLocker guard(node->m_pLock);
    if (node->m_type == eUntyped) {
        if (!node->m_children.empty())
            return defaultValue;
        node->m_type = TypeCode<T>();
        node->store(defaultValue);
    }
    T value{};
    node->read(value);
    return value;
}

void ConfigItem::setStringValue(const std::string& value)
{
    // What a file cannot hold is refused at once: the tree never holds a
    // value that would read back otherwise.
    unsigned char which = 0;
    if (XmlCannotHold(value, &which)) {
        CProgramLog::Log(eLogWarning, "Config item %s: a value holding the character 0x%02X refused (a configuration "
                         "file cannot hold it)", getName().c_str(), which);
        return;
    }
    setValue(value);
}

std::string ConfigItem::getStringValue()
{
    return getValue<std::string>();
}

void ConfigItem::setIntValue(int value)
{
    setValue(value);
}

int ConfigItem::getIntValue()
{
    return getValue<int>();
}

void ConfigItem::setDoubleValue(double value)
{
    setValue(value);
}

double ConfigItem::getDoubleValue()
{
    return getValue<double>();
}

void ConfigItem::setBoolValue(bool value)
{
    setValue(value);
}

bool ConfigItem::getBoolValue()
{
    return getValue<bool>();
}

int ConfigItem::getInt(const std::string& path, int defaultValue)
{
    return getByPath(path, defaultValue);
}

double ConfigItem::getDouble(const std::string& path, double defaultValue)
{
    return getByPath(path, defaultValue);
}

std::string ConfigItem::getString(const std::string& path, const char* defaultValue)
{
    return getByPath(path, std::string(defaultValue ? defaultValue : ""));
}

bool ConfigItem::getBool(const std::string& path, bool defaultValue)
{
    return getByPath(path, defaultValue);
}

void ConfigItem::setInt(const std::string& path, int value)
{
    getItem(path, true)->setIntValue(value);
}

void ConfigItem::setDouble(const std::string& path, double value)
{
    getItem(path, true)->setDoubleValue(value);
}

void ConfigItem::setString(const std::string& path, const std::string& value)
{
    getItem(path, true)->setStringValue(value);
}

void ConfigItem::setString(const std::string& path, const QString& value)
{
    getItem(path, true)->setStringValue(value.isEmpty() ? std::string() : value.toLatin1().toStdString());
}

void ConfigItem::setString(const std::string& path, const char* value)
{
    getItem(path, true)->setStringValue(value ? std::string(value) : std::string());
}

void ConfigItem::setBool(const std::string& path, bool value)
{
    getItem(path, true)->setBoolValue(value);
}

// ---------------------------------------------------------------------------
// Debug print

void ConfigItem::dump(FILE* stream, int indent)
{
    if (!stream)
        return;
    // Passwords never reach a debug print: values below a "Password" node are hidden.
    bool masked = false;
    for (ConfigItem* node = this; node && !masked;) {
        ConfigItem* parent;
        {
            QMutexLocker guard(node->m_pLock);
            masked = node->m_name == kPasswordGroup;
            parent = node->m_pParent;
        }
        node = parent;
    }
    dumpNode(stream, indent < 0 ? 0 : indent, masked);
}

void ConfigItem::dumpNode(FILE* stream, int indent, bool masked)
{
    std::string name;
    std::string value;
    int type;
    std::vector<ConfigItem*> children;
    {
        QMutexLocker guard(m_pLock);
        name = m_name;
        type = m_type;
        if (type != eUntyped)
            value = readString();
        else
            children = m_children;
    }
    masked = masked || name == kPasswordGroup;
    std::fprintf(stream, "%*s", indent, "");
    if (type != eUntyped) {
        std::fprintf(stream, "+--%s - %s\n", name.c_str(), masked ? "****" : value.c_str());
        return;
    }
    std::fprintf(stream, "+--%s\n", name.c_str());
    for (ConfigItem* child : children)
        child->dumpNode(stream, indent + 2, masked);
}

// ---------------------------------------------------------------------------
// Configuration documents

void ConfigItem::readItem(const tinyxml2::XMLElement* element)
{
    readItemAt(element, 0);
}

// depth: how far this node lies below the node the file is read into.
void ConfigItem::readItemAt(const tinyxml2::XMLElement* element, int depth)
{
    if (!element)
        return;
    const char* name = element->Attribute("name");
    if (!name) {
        CProgramLog::Log(eLogWarning, "Config item without a name skipped (line %d)", element->GetLineNum());
        return;
    }
    int levels = 1;
    for (const char* c = name; *c; ++c)
        levels += *c == '.' ? 1 : 0;
    if (levels > kMaxNameLevels || depth + levels > kMaxReadDepth) {
        CProgramLog::Log(eLogWarning, "Config item name nested too deep, skipped (line %d)", element->GetLineNum());
        return;
    }

    ConfigItem* node = nullptr;
    if (const char* typeName = element->Attribute("type")) {
        const int type = TypeFromName(typeName);
        if (type == eUntyped) {
            // The item and everything below it are dropped; the next save loses them.
            CProgramLog::Log(eLogWarning, "Config item %s has unknown type \"%s\": skipped", name, typeName);
            return;
        }
        node = new ConfigItem(std::string(name));
        const tinyxml2::XMLNode* first = element->FirstChild();
        const tinyxml2::XMLText* text = first ? first->ToText() : nullptr;
        node->setType(type);
        node->setStringValue(text && text->Value() ? std::string(text->Value()) : std::string());
    } else {
        node = new ConfigItem(std::string(name));
        // The items below go to the first node of a dotted name's chain.
        for (const tinyxml2::XMLElement* item = element->FirstChildElement("item"); item;
             item = item->NextSiblingElement("item"))
            node->readItemAt(item, depth + 1);
    }
    addChild(node);
}

void ConfigItem::writeXml(tinyxml2::XMLElement* element)
{
    if (!element)
        return;
    std::string name;
    std::string value;
    int type;
    std::vector<ConfigItem*> children;
    {
        QMutexLocker guard(m_pLock);
        name = m_name;
        type = m_type;
        if (type != eUntyped)
            value = readString();
        else
            children = m_children;
    }
    tinyxml2::XMLDocument* document = element->GetDocument();
    element->SetAttribute("name", name.c_str());
    if (const char* typeName = TypeName(type)) {
        // A typed node is a leaf in the file: its value, never its children.
        element->SetAttribute("type", typeName);
        unsigned char which = 0;
        if (XmlCannotHold(value, &which)) {
            // Only a default can bring one here (a set refuses it).
            CProgramLog::Log(eLogWarning, "Config item %s: the character 0x%02X left out of its value (a configuration "
                             "file cannot hold it)", name.c_str(), which);
            value.erase(std::remove_if(value.begin(), value.end(), XmlCannotHoldCharacter), value.end());
        }
        tinyxml2::XMLText* text = document->NewText(value.c_str());
        // The parser drops text that is only white space; as CDATA it is
        // kept. A CR is written as a reference (CConfigPrinter), which CDATA
        // would not read: a value with one is plain text, and that text is
        // never only white space in the file.
        if (!value.empty() && value.find_first_not_of(" \t\n") == std::string::npos)
            text->SetCData(true);
        element->InsertEndChild(text);
        return;
    }
    for (ConfigItem* child : children) {
        tinyxml2::XMLElement* item = document->NewElement("item");
        element->InsertEndChild(item);
        child->writeXml(item);
    }
}

bool ConfigItem::save(const std::string& path)
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement("configuration");
    document.InsertEndChild(root);
    writeXml(root);
    if (!WriteDocumentSafely(path, document)) {
        CProgramLog::Log(eLogDetail, "Error saving config file: %s", path.c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reload in place

void ConfigItem::assignFrom(ConfigItem& fresh, std::vector<std::unique_ptr<ConfigItem>>& retired)
{
    if (&fresh == this)
        return;

    std::vector<ConfigItem*> incoming;
    int type;
    int intValue;
    float floatValue;
    std::string stringValue;
    bool boolValue;
    {
        QMutexLocker guard(fresh.m_pLock);
        incoming.swap(fresh.m_children);
        type = fresh.m_type;
        intValue = fresh.m_intValue;
        floatValue = fresh.m_floatValue;
        stringValue.swap(fresh.m_stringValue);
        boolValue = fresh.m_boolValue;
    }

    std::vector<std::pair<ConfigItem*, ConfigItem*>> matched; // (kept node, its fresh twin)
    std::vector<ConfigItem*> movedIn;
    std::vector<ConfigItem*> gone;
    {
        // The new child list is built and swapped in under one holding of the
        // lock, so a concurrent lookup never finds the name missing and adds a twin.
        QMutexLocker guard(m_pLock);
        struct Candidates {
            std::vector<ConfigItem*> nodes;
            std::size_t next = 0;
        };
        std::unordered_map<std::string, Candidates> byName;
        byName.reserve(m_children.size());
        for (ConfigItem* child : m_children)
            byName[child->m_name].nodes.push_back(child);

        std::vector<ConfigItem*> children;
        children.reserve(incoming.size());
        std::unordered_set<ConfigItem*> kept;
        kept.reserve(incoming.size());
        for (ConfigItem* twin : incoming) {
            auto it = byName.find(twin->m_name);
            if (it != byName.end() && it->second.next < it->second.nodes.size()) {
                ConfigItem* existing = it->second.nodes[it->second.next++];
                children.push_back(existing);
                kept.insert(existing);
                matched.emplace_back(existing, twin);
            } else {
                children.push_back(twin);
                movedIn.push_back(twin);
            }
        }
        for (ConfigItem* child : m_children) {
            if (kept.find(child) == kept.end())
                gone.push_back(child);
        }
        m_children.swap(children);
        m_type = type;
        m_intValue = intValue;
        m_floatValue = floatValue;
        m_stringValue.swap(stringValue);
        m_boolValue = boolValue;
    }

    for (ConfigItem* node : movedIn)
        node->setParent(this);
    for (ConfigItem* node : gone) {
        node->setParent(nullptr);
        retired.emplace_back(node);
    }
    for (auto& pair : matched) {
        pair.first->assignFrom(*pair.second, retired);
        delete pair.second;
    }
}
