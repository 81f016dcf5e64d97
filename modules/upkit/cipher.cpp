// Sealing any JSON value into Base64 text with the player's AESCipher.
#include "functions.h"
#include "qo_keys.h"

namespace qo::upkit {
namespace {

// Built per call from the listed values; the key is never kept.
py::object MakeCipher(const Ns& ns) {
  const qo::keys::KeyBuffer values{qo::keys::ByteValues<QO_DATA_KEY_BYTES>{}};
  char bytes[qo::keys::key_size];
  values.copy_to(bytes);
  py::bytes key(bytes, sizeof(bytes));
  return ns.Host("enc", "AESCipher")(key);
}

}  // namespace

py::object EncryptData(const Ns& ns, const py::object& inData) {
  py::object cipher = MakeCipher(ns);
  py::object text = ns.Host("json", "dumps")(inData);
  py::object sealed = cipher.attr("encrypt")(text);
  return ns.Host("base64", "b64encode")(sealed).attr("decode")("utf-8");
}

py::object DecryptData(const Ns& ns, const py::object& inData) {
  py::object cipher = MakeCipher(ns);
  py::object raw = ns.Host("base64", "b64decode")(inData);
  py::object opened = cipher.attr("decrypt")(raw);
  return ns.Host("json", "loads")(opened.attr("decode")("utf-8"));
}

}  // namespace qo::upkit
