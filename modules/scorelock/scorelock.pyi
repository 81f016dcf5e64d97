"""Seals score records into Base64 text and opens them again."""

from typing import Any

class Scoring:
    """A score record to seal, or a sealed text to open."""

    in_score: Any
    """The constructor's argument, unchanged."""

    def __init__(self, json_score: Any) -> None:
        """Keep json_score, a record to seal or a sealed text, as in_score."""

    def enc(self) -> str:
        """Seal in_score: its JSON text, encrypted, as standard Base64 text."""

    def dec(self) -> Any:
        """Open the sealed text in in_score and return the record parsed from it."""
