"""수신한 곡(.qosnd 파일)의 암호화 키 모듈.

키는 XOR 형태의 두 조각(_PART_A, _PART_B)으로 나뉘어 저장되며, 함수 안에서 합쳐진다.
점수 키와는 별개의 키다.
"""

_PART_A: bytes
_PART_B: bytes

def trackkey() -> bytes:
    """32바이트 AES-256 키를 돌려준다."""
