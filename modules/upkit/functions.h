// The module's functions, one group per concern. Each takes the module
// namespace first; module.cpp binds them under their Python names.
#pragma once

#include "common/base/registry_keys.h"
#include "common/paths/staging_paths.h"
#include "host.h"

namespace qo::upkit {

// The fixed paths and registry names are common/'s, spelled as on Windows; Ns::Fs maps them
// on other hosts.
inline constexpr const char* kProductCode = "5c0e2a9d-7b31-4f86-9e24-d1a6b3f807c5";

// Server API (token, device id, installed version, base URL).
py::object GetUpdateUrl(const Ns& ns);
py::object GetUpdateTokenUrl(const Ns& ns);
py::object GetSystemDeviceId(const Ns& ns);
py::object GetVersion(const Ns& ns);
py::object GetUpdateToken(const Ns& ns);

// Orchestration.
py::object GetUpdateVersion(const Ns& ns);
py::object DoUpdate(const Ns& ns);
py::object DeviceUpdateRequired(const Ns& ns);
void WriteDeviceUpdateRequired(const Ns& ns);

// Version list processing.
py::object ParseUpdateVersion(const Ns& ns, const py::object& files);

// Download and verification.
py::object DownloadImage(const Ns& ns, const py::object& url, const py::object& savePath, const py::object& fileName);
// The download-and-verify step of one version entry; false stops the run. On success the
// version is added to `listed` (the versions file's text in this run, written anew) and
// `verified` holds the package bytes whose digest matched.
bool DownloadAndVerify(const Ns& ns, const py::object& version, const py::object& url, const py::object& expectedHash,
                       py::object& listed, py::object& verified);

// Extraction and marker stripping.
py::object SafeExtractTar(const Ns& ns, const py::object& fullPath, const py::object& dest);
// The staging of one verified package: its bytes (never the .tar on the disk) extracted into a
// version folder this run creates, the marker cut from the regular files it wrote. False after a
// logged failure.
bool ExtractVerified(const Ns& ns, const py::object& version, const py::object& package);
void ProcessDirectory(const Ns& ns, const py::object& directory);
void RemoveOrvoFromFile(const Ns& ns, const py::object& filePath);

// Registry records.
py::object ReadRegistryVersion(const Ns& ns);
py::object WriteRegistryVersion(const Ns& ns, const py::object& version);
py::object WriteRegistryControlPanelVersion(const Ns& ns, const py::object& version);

// Updater copy.
py::object CopyPatchrun2Temp(const Ns& ns, const py::object& path);
py::object FindPatchrunProcess(const Ns& ns);
void DeletePatchrun(const Ns& ns);

// Log.
void MyLogging(const Ns& ns, const py::object& log);
// Binds the six masking names: the host's src.log_mask, or the fallbacks.
void BindMasking(py::module_ module);

// Data cipher.
py::object EncryptData(const Ns& ns, const py::object& inData);
py::object DecryptData(const Ns& ns, const py::object& inData);

}  // namespace qo::upkit
