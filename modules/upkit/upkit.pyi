"""The player's update client: update server requests, package download,
verification and extraction into the staging area, registry version records
and the player's masked log."""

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
    """Base URL of the update server (built-in, or the override file's last qualifying line)."""
def get_update_token_url() -> str:
    """Token endpoint URL: base URL + "/apis/token"."""
def get_system_device_id() -> str:
    """The machine identifier without braces, or ""."""
def get_version() -> str:
    """Installed version from the registry, or ""."""
def get_update_token() -> str:
    """An update token from the server, or ""."""
def get_update_version() -> int:
    """1 update accepted, 0 refused (VS020), -1 refused (VS046), -2 any failure."""
def check_update() -> int:
    """Same as get_update_version."""
def do_update() -> bool:
    """Runs a whole update; True when every listed version was staged."""
def device_update_required() -> int:
    """1 when the one-shot device-update flag was set (and clears it), else 0."""
def write_device_update_required() -> None:
    """Sets the one-shot device-update flag."""
def parse_update_version(files: Any) -> bool:
    """Stages every version of a decoded version answer, in list order (at most 100)."""
def download_image(url: str, save_path: str, file_name: str) -> bool:
    """Stores the body of a 200 answer for url as save_path/file_name."""
def _safe_extract_tar(full_path: str, dest: str) -> bool:
    """Extracts the archive into dest after every member passed the tar "data" filter."""
def process_directory(directory: str) -> None:
    """Strips the "ORVO" marker from every file below directory."""
def remove_orvo_from_file(file_path: str) -> None:
    """Cuts a leading "ORVO" marker off one file."""
def read_registry_version() -> str:
    """The installed version ("DisplayVersion"), per user first, then machine-wide; or ""."""
def write_registry_version(version: str) -> bool:
    """Records version in the product's per-user key."""
def write_registry_control_panel_version(version: str) -> bool:
    """Records version in the per-user installed-programs entry."""
def copy_patchrun_2_temp(path: str) -> bool:
    """Copies a staged version's updater to C:\\Windows\\Temp\\Patchrun.exe."""
def find_patchrun_process() -> bool:
    """True when a process named exactly "Patchrun.exe" runs."""
def delete_patchrun() -> None:
    """Waits for a running updater to end, then deletes the updater copy."""
def my_logging(log: str) -> None:
    """Appends one masked, time-stamped record to the day's log, then pauses 0.2 s."""
def encrypt_data(in_data: Any) -> str:
    """Seals a JSON-representable value into Base64 text."""
def decrypt_data(in_data: Union[str, bytes]) -> Any:
    """Opens text sealed by encrypt_data."""
