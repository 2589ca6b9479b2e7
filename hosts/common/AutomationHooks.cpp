/*
 * Keeps the registered commands, dump writers and frame watch in one process-wide object and calls
 * them on request. Commands are found by name, writers run in list order, and a fault from the
 * watch is held until TakeWatchFault collects it.
 */
#include "hosts/common/AutomationHooks.h"

#include <utility>

#include <algorithm>

AutomationHooks& AutomationHooks::GetInstance()
{
    static AutomationHooks s_hooks;
    return s_hooks;
}

void AutomationHooks::AddCommand(const std::string& strName, AutomationCommand fnCommand)
{
    // An empty function unregisters the name, so the map never holds an entry that RunCommand
    // could not call.
    if (!fnCommand)
    {
        m_mapCommands.erase(strName);
        return;
    }
    m_mapCommands[strName] = std::move(fnCommand);
}

void AutomationHooks::RemoveCommand(const std::string& strName)
{
    m_mapCommands.erase(strName);
}

bool AutomationHooks::HasCommand(const std::string& strName) const
{
    return m_mapCommands.count(strName) != 0;
}

AutomationResult AutomationHooks::RunCommand(const std::string& strName, AutomationDriver& driver,
                                             const std::vector<std::string>& vecArgs) const
{
    const auto it = m_mapCommands.find(strName);
    if (it == m_mapCommands.end()) return AutomationResult::Fail(2, "unknown command '" + strName + "'");
    // Copy first: a command may re-register itself (or others) while it runs.
    const AutomationCommand fnCommand = it->second;
    return fnCommand(driver, vecArgs);
}

std::vector<std::string> AutomationHooks::GetCommandNames() const
{
    std::vector<std::string> vecNames;
    // The map is ordered, so the names come out sorted, not in registration order.
    for (const auto& [strName, fn] : m_mapCommands)
        vecNames.push_back(strName);
    return vecNames;
}

void AutomationHooks::AddDumpWriter(const std::string& strName, AutomationDumpWriter fnWriter)
{
    const auto it = std::find_if(m_vecDumpWriters.begin(), m_vecDumpWriters.end(),
                                 [&](const auto& entry) { return entry.first == strName; });
    if (!fnWriter)
    {
        if (it != m_vecDumpWriters.end()) m_vecDumpWriters.erase(it);
        return;
    }
    // Replacing in place keeps the writer's turn: with a, b, c registered, a new a still runs
    // first, whereas removing and adding it again would put it last.
    if (it != m_vecDumpWriters.end())
        it->second = std::move(fnWriter);
    else
        m_vecDumpWriters.emplace_back(strName, std::move(fnWriter));
}

void AutomationHooks::RemoveDumpWriter(const std::string& strName)
{
    AddDumpWriter(strName, nullptr);
}

void AutomationHooks::WriteDump(rapidjson::Value& root, rapidjson::Document::AllocatorType& alloc) const
{
    // A copy, so a writer that unregisters itself does not pull the list from under the loop.
    const auto vecWriters = m_vecDumpWriters;
    // Changes made by a writer take effect at the next dump; one removed during this loop still
    // runs.
    for (const auto& [strName, fnWriter] : vecWriters)
        fnWriter(root, alloc);
}

void AutomationHooks::SetFrameWatch(std::function<std::string()> fnWatch)
{
    // A fault already held survives the change, and the new watch is not called until it is taken.
    m_fnFrameWatch = std::move(fnWatch);
}

void AutomationHooks::RunFrameWatch()
{
    // Skipping the watch while a fault waits keeps a later result from overwriting the first.
    if (!m_fnFrameWatch || !m_strWatchFault.empty()) return;
    m_strWatchFault = m_fnFrameWatch();
}

std::string AutomationHooks::TakeWatchFault()
{
    // Emptying the stored fault also lets the watch run again.
    return std::exchange(m_strWatchFault, std::string());
}

void AutomationHooks::Clear()
{
    m_mapCommands.clear();
    m_vecDumpWriters.clear();
    m_fnFrameWatch = nullptr;
    // A fault left here would keep the next watch from running.
    m_strWatchFault.clear();
}
