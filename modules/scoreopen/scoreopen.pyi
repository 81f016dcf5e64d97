"""Opens sealed score records."""

from typing import Any

class Scoring:
    """A sealed score record to open."""

    in_score: Any
    """The constructor's argument, unchanged."""

    def __init__(self, json_score: Any) -> None:
        """Keep json_score, the sealed text to open, as in_score."""

    def get(self) -> Any:
        """Open the sealed text in in_score and return the record parsed from it."""
