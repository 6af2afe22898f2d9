#pragma once
// The preferences store: one property-list file per domain, shared with every other process
// through the files (see StoreLayout.h for where they lie).
//
// Domains: a name ("com.example.App"), kCFPreferencesCurrentApplication (the program's own domain,
// "com.vellumark.Vellumark"), kCFPreferencesAnyApplication (the global domain) or an absolute path
// without ".plist" (sandbox containers and other folders; only inside the machine root). A name
// that is empty, ".", "..", holds NUL, or holds "/" without being an absolute path is refused:
// reads answer nothing, writes are dropped and synchronise fails.
//
// Scopes (user, host): (kCFPreferencesCurrentUser, kCFPreferencesAnyHost) is the user's folder;
// (kCFPreferencesAnyUser, kCFPreferencesCurrentHost) and (kCFPreferencesAnyUser,
// kCFPreferencesAnyHost) are the host-wide folder; (current user, current host) is not kept here
// and behaves as a refused domain. The App functions use (current user, any host).
//
// Reads see this process's own writes at once. Values are stored as immutable deep copies, so the
// caller's containers may change afterwards. A value that is not a property list, or that no file
// can hold (nested deeper than a file can hold), is not stored (one line in the system log): its
// key goes back to its synchronised value, and the next synchronise reports failure. A file in XML
// whose values XML cannot carry (a null, control characters) is written in the binary format (one
// line in the system log). Synchronise writes this process's changes over what the file holds now
// and reads back what others stored, reading nothing while the file stands as this process last
// read or wrote it; it is the only call that reports failure, and
// _CFPreferencesCopySynchronizeFailure says why.
//
// Keys, values and domain names that are NULL or of the wrong type throw std::invalid_argument.

#include "platform/cf/CFBase.h"
#include "platform/cf/CFPreferencesConstants.h"

CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef application_id);
CFPropertyListRef CFPreferencesCopyValue(CFStringRef key, CFStringRef application_id,
                                         CFStringRef user_name, CFStringRef host_name);
// value NULL removes the key.
void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef application_id);
void CFPreferencesSetValue(CFStringRef key, CFPropertyListRef value, CFStringRef application_id,
                           CFStringRef user_name, CFStringRef host_name);
// Sets every entry of keys_to_set, then removes every key of keys_to_remove; either may be NULL.
void CFPreferencesSetMultiple(CFDictionaryRef keys_to_set, CFArrayRef keys_to_remove,
                              CFStringRef application_id, CFStringRef user_name,
                              CFStringRef host_name);
// Makes the domain hold exactly the entries of values, by difference: keys whose value differs
// (an integer differs from a real) are set, keys that values lacks are removed, all others are
// left untouched, so the domain never passes through empty. The next synchronise writes exactly
// these entries (with the changes made after this call) in one write, whatever the file holds by
// then: keys that other processes wrote meanwhile go too.
void _CFPreferencesReplaceAllValues(CFDictionaryRef values, CFStringRef application_id,
                                    CFStringRef user_name, CFStringRef host_name);
// The keys of keys_to_fetch that have values, each with its value; keys_to_fetch NULL fetches
// every key of the domain in one read. An immutable dictionary, empty when no key has a value;
// NULL for a refused domain or scope.
CFDictionaryRef CFPreferencesCopyMultiple(CFArrayRef keys_to_fetch, CFStringRef application_id,
                                          CFStringRef user_name, CFStringRef host_name);
// NULL when the domain has no keys.
CFArrayRef CFPreferencesCopyKeyList(CFStringRef application_id, CFStringRef user_name,
                                    CFStringRef host_name);
// Takes in what other processes wrote to the domain's file since this process last read or wrote
// it, when the file changed: then the file is parsed again, with this process's unsynchronised
// changes on top. Otherwise it costs one look at the file's status, or a read of its bytes while
// its times cannot tell a change (prefstore::DomainFile::ReadIfChanged). Answers how many such
// outside changes the domain has taken in so far, here or at a synchronise: while the count stays
// the same, no outside change came in. 0 for a refused domain or scope.
CFIndex _CFPreferencesCatchUp(CFStringRef application_id, CFStringRef user_name,
                              CFStringRef host_name);
Boolean CFPreferencesSynchronize(CFStringRef application_id, CFStringRef user_name,
                                 CFStringRef host_name);
Boolean CFPreferencesAppSynchronize(CFStringRef application_id);
// Why the domain's last synchronise failed, in one line with the operating system's or the
// parser's reason ("the file ... is damaged: Invalid offset size 120 at byte 203"); NULL when it
// succeeded or never ran.
CFStringRef _CFPreferencesCopySynchronizeFailure(CFStringRef application_id, CFStringRef user_name,
                                                 CFStringRef host_name);
// Why the domain's file gave it no values when it was last read, in the operating system's or the
// parser's words: the file exists but cannot be read or parsed. NULL when it was read, when there
// is none, and for a refused domain. Reads the file only if the domain has not read it yet.
CFStringRef _CFPreferencesCopyReadFailure(CFStringRef application_id, CFStringRef user_name,
                                          CFStringRef host_name);
// The names of the domains that have a file in the scope's folders, in name order; NULL when
// there are none.
CFArrayRef CFPreferencesCopyApplicationList(CFStringRef user_name, CFStringRef host_name);

// Each domain name of the scope to an array of directory URLs of the folders that hold its file;
// NULL when there are none. Reached through the function registry (below).
CFDictionaryRef _CFPreferencesCopyApplicationMap(CFStringRef user_name, CFStringRef host_name);

// Registers the functions that are looked up by name at run time in the framework's function
// registry, under the library "Carbon.framework": _CFPreferencesCopyApplicationMap and
// CFBundleLoadExecutableAndReturnError. Safe to call any number of times.
void _CFPreferencesRegisterRunTimeFunctions();

// Test hooks.
enum _CFPreferencesSynchronizeFailure {
    _kCFPreferencesNoFailure = 0,
    _kCFPreferencesFailBeforeWriting = 1,
    _kCFPreferencesFailAfterTemporaryFile = 2, // the new contents are written but never renamed
};
void _CFPreferencesSetSynchronizeFailure(_CFPreferencesSynchronizeFailure failure);
// Forgets every domain of the process, unsynchronised changes included, and any injected failure.
void _CFPreferencesResetForTests();
