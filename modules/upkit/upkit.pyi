"""The player's update client: update server requests, package download,
verification and extraction into the staging area, registry version records
and the player's masked log.

Prerequisites: the player runs as administrator (staging writes below
HKEY_LOCAL_MACHINE and into C:\\Windows\\Temp), loads the module in one interpreter per
process, and calls the network and staging functions off its UI thread:
they block on the server and the disk."""

from types import ModuleType
from typing import Any, Callable, Optional, Union

# Host modules the module imported at load; looked up at call time.
os: ModuleType
json: ModuleType
requests: ModuleType
hashlib: ModuleType
tarfile: ModuleType
winreg: ModuleType
shutil: ModuleType
psutil: ModuleType
time: ModuleType
datetime: ModuleType
base64: ModuleType
enc: ModuleType

# When set, called with each staged version instead of the two registry writers.
registry_writer: Optional[Callable[[str], Any]]

def _mask_sensitive(text: Any) -> Any: ...
def _mask_secret(v: Any) -> Any: ...
def _mask_device_id(v: Any) -> Any: ...
def _mask_url(v: Any) -> Any: ...
def _register_device_id(v: Any) -> None: ...
def _register_secret(v: Any) -> None: ...

def get_update_url() -> str:
    """Base URL of the update server: the built-in address. Logs "update_url: " + URL.
    This build reads C:\\Windows\\Temp\\mivo_player.url: the address of its
    last qualifying line wins, and a file that cannot be read raises."""
def get_update_token_url() -> str:
    """Token endpoint URL: base URL + "/apis/token". Logs "update_token_url: " + URL.
    This build reads the address override file: one that cannot be read raises."""
def get_system_device_id() -> str:
    """The machine identifier (HKLM SQMClient "MachineId" without braces); "" when
    the value cannot be read. A missing SQMClient key raises OSError."""
def get_version() -> str:
    """Installed version: "DisplayVersion" of the per-user product key, else of the
    machine-wide uninstall key; "" only when both keys exist without it. A missing
    per-user key, or a missing machine-wide key when it is needed, raises
    FileNotFoundError: with no version recorded at all the call raises."""
def get_update_token() -> str:
    """Asks the server for an update token (PUT /apis/token): the token, or "" when
    the request fails, the answer has no "data"."token", or the token is empty
    or not text (logged).
    This build reads the address override file: one that cannot be read raises."""
def get_update_version() -> int:
    """Asks the server whether an update is due: 1 yes, 0 refused with VS020,
    -1 refused with VS046, -2 on any other failure (no token, request error,
    status not 200, undecodable answer, another refusal; logged).
    This build reads the address override file: one that cannot be read raises."""
def check_update() -> int:
    """Same as get_update_version (looked up at call time): 1, 0, -1, or -2 on failure."""
def do_update() -> bool:
    """Runs a whole update: token, version request, staging of every listed
    version. True when the server accepted and every version was staged; False
    on any failure, a refusal included (logged, except the refusal).
    This build reads the address override file: one that cannot be read raises."""
def device_update_required() -> int:
    """1 when the one-shot device-update flag was set (and clears it), else 0.
    A flag file that cannot be removed raises OSError."""
def write_device_update_required() -> None:
    """Sets the one-shot device-update flag file; returns None. A flag file that
    cannot be written raises OSError."""
def parse_update_version(files: Any) -> bool:
    """Stages every version of a decoded version answer in list order (at most
    100): download, verify, extract the verified bytes into a version folder
    the run creates (whatever held its name is moved aside), strip markers,
    updater copy, deletion list, registry record; files with fixed names in
    C:\\Windows\\Temp are written as new files. The staging record
    (C:\\Windows\\Temp\\mz_staging_record.txt, its SHA-256 below
    HKEY_LOCAL_MACHINE) names what was staged. True when all were staged, an
    empty list included; False when a download, verification, extraction,
    updater copy or the staging record failed (logged). A malformed
    answer (a missing member, a value of the wrong type) or a text file that
    cannot be written raises; what was staged stays."""
def download_image(url: str, save_path: str, file_name: str) -> bool:
    """Fetches url (one GET, with the build's time limits to connect and for each
    wait for data) and stores the body of a 200 answer as a new file
    save_path/file_name (whatever had the name is removed, never written to).
    True on success; False after a request error or time-out, a status other
    than 200, or an OS error while saving (logged). Other errors raise."""
def _safe_extract_tar(full_path: str, dest: str) -> bool:
    """Extracts the archive into dest after every member passed the tar "data"
    filter. True, or False after a tar or OS error (logged; an unsafe member
    means nothing is written). Other errors raise."""
def process_directory(directory: str) -> None:
    """Strips the "ORVO" marker from every file below directory, entering and
    rewriting no link or junction; returns None. A missing folder does nothing;
    a file that cannot be read or rewritten raises."""
def remove_orvo_from_file(file_path: str) -> None:
    """Cuts a leading "ORVO" marker off the file; other files stay untouched.
    Returns None; a file that cannot be read or rewritten raises OSError."""
def read_registry_version() -> str:
    """The installed version ("DisplayVersion"), per user first, then machine-wide;
    "" when neither can be read (nothing logged)."""
def write_registry_version(version: str) -> bool:
    """Records version as the product's DisplayVersion (per user). True, or False
    when the key is missing or cannot be written (logged). A version that is
    not text raises."""
def write_registry_control_panel_version(version: str) -> bool:
    """Records version in the per-user installed-programs entry. True, or False
    when the key is missing or cannot be written (logged). A version that is
    not text raises."""
def copy_patchrun_2_temp(path: str) -> bool:
    """Copies the updater that the staged version folder path carries to
    C:\\Windows\\Temp\\Patchrun.exe, as a new file. True when copied or when the
    version carries no updater; False when the copy failed (logged)."""
def find_patchrun_process() -> bool:
    """True when a process named exactly "Patchrun.exe" runs, else False. Errors
    while listing the processes raise."""
def delete_patchrun() -> None:
    """Waits for a running updater to end (at most 11 checks, 0.2 s apart), then
    deletes the updater copy; leaves it when the updater keeps running (logged).
    Returns None; a copy that cannot be deleted raises OSError."""
def my_logging(log: str) -> None:
    """Appends one masked, time-stamped record to the day's CPlayer_ log
    (CPlayer2_ when that cannot be written), then pauses 0.2 s. Returns None;
    when neither file can be written the OS error raises."""
def encrypt_data(in_data: Any) -> str:
    """Seals a JSON-representable value into Base64 text. A value that JSON cannot
    represent raises; nothing is logged."""
def decrypt_data(in_data: Union[str, bytes]) -> Any:
    """Opens text sealed by encrypt_data and returns the value. Anything else
    raises; nothing is logged."""
